/*
 * Declares one function pointer for each OpenGL call in a single list, so that drawing code can
 * write gl::Clear(...) without linking against the OpenGL library's own symbols. The list is a
 * macro that takes another macro and applies it to every entry, which lets declarations and
 * anything else that must cover the same functions grow from one place. The pointers are plain
 * variables shared by the whole program, and load fills them through the lookup function it is
 * handed. It therefore has to succeed, with a context in place, before the first call through any
 * of them.
 */
#pragma once
// The OpenGL entry points the viewer uses, loaded from the context at start-up. Only what OpenGL ES
// 3.0 also has, so the same calls serve a phone's context.
#include <GL/glcorearb.h>

namespace citygame::gl {

// Each entry pairs the pointer type from glcorearb.h with the function's name without its gl
// prefix; the namespace stands in for the prefix. To add a function, add one entry, and keep the
// backslash at the end of every line but the last, since a line without it ends the list. A line
// comment must not go between entries: lines are joined before comments are removed, so it would
// swallow all the entries after it. An entry written twice still declares cleanly here, but would
// clash wherever the list is expanded into definitions.
#define CITYGAME_GL_FUNCTIONS(X)                                                  \
  X(PFNGLCLEARPROC, Clear)                                                        \
  X(PFNGLCLEARCOLORPROC, ClearColor)                                              \
  X(PFNGLENABLEPROC, Enable)                                                      \
  X(PFNGLDISABLEPROC, Disable)                                                    \
  X(PFNGLDEPTHMASKPROC, DepthMask)                                                \
  X(PFNGLBLENDFUNCPROC, BlendFunc)                                                \
  X(PFNGLCULLFACEPROC, CullFace)                                                  \
  X(PFNGLFRONTFACEPROC, FrontFace)                                                \
  X(PFNGLVIEWPORTPROC, Viewport)                                                  \
  X(PFNGLREADPIXELSPROC, ReadPixels)                                              \
  X(PFNGLPIXELSTOREIPROC, PixelStorei)                                            \
  X(PFNGLGETSTRINGPROC, GetString)                                                \
  X(PFNGLGETERRORPROC, GetError)                                                  \
  X(PFNGLCREATESHADERPROC, CreateShader)                                          \
  X(PFNGLSHADERSOURCEPROC, ShaderSource)                                          \
  X(PFNGLCOMPILESHADERPROC, CompileShader)                                        \
  X(PFNGLGETSHADERIVPROC, GetShaderiv)                                            \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                  \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                        \
  X(PFNGLATTACHSHADERPROC, AttachShader)                                          \
  X(PFNGLLINKPROGRAMPROC, LinkProgram)                                            \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                          \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                \
  X(PFNGLDELETESHADERPROC, DeleteShader)                                          \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                        \
  X(PFNGLUSEPROGRAMPROC, UseProgram)                                              \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                              \
  X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)                              \
  X(PFNGLUNIFORM1IPROC, Uniform1i)                                                \
  X(PFNGLUNIFORM1FPROC, Uniform1f)                                                \
  X(PFNGLUNIFORM3FVPROC, Uniform3fv)                                              \
  X(PFNGLUNIFORM4FVPROC, Uniform4fv)                                              \
  X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                                  \
  X(PFNGLGENBUFFERSPROC, GenBuffers)                                              \
  X(PFNGLBINDBUFFERPROC, BindBuffer)                                              \
  X(PFNGLBUFFERDATAPROC, BufferData)                                              \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                        \
  X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                    \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                    \
  X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                              \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                    \
  X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                            \
  X(PFNGLDRAWELEMENTSPROC, DrawElements)                                          \
  X(PFNGLPOLYGONOFFSETPROC, PolygonOffset)                                        \
  X(PFNGLSTENCILFUNCPROC, StencilFunc)                                            \
  X(PFNGLSTENCILOPPROC, StencilOp)                                                \
  X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                    \
  X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                    \
  X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                              \
  X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                                  \
  X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                                  \
  X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                            \
  X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                            \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)                    \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                      \
  X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                                    \
  X(PFNGLDRAWELEMENTSINSTANCEDPROC, DrawElementsInstanced)                        \
  X(PFNGLVERTEXATTRIBDIVISORPROC, VertexAttribDivisor)                            \
  X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                                        \
  X(PFNGLGENTEXTURESPROC, GenTextures)                                            \
  X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                      \
  X(PFNGLBINDTEXTUREPROC, BindTexture)                                            \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                        \
  X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                              \
  X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                        \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                          \
  X(PFNGLDRAWBUFFERSPROC, DrawBuffers)                                            \
  X(PFNGLREADBUFFERPROC, ReadBuffer)                                              \
  X(PFNGLDEPTHFUNCPROC, DepthFunc)                                                \
  X(PFNGLCOLORMASKPROC, ColorMask)                                                \
  X(PFNGLUNIFORM1FVPROC, Uniform1fv)                                              \
  X(PFNGLUNIFORM2FVPROC, Uniform2fv)                                              \
  X(PFNGLUNIFORMMATRIX3FVPROC, UniformMatrix3fv)                                  \
  X(PFNGLDRAWARRAYSPROC, DrawArrays)                                              \
  X(PFNGLGETINTEGERVPROC, GetIntegerv)

// Turns an entry into a declaration: X(PFNGLCLEARPROC, Clear) becomes extern PFNGLCLEARPROC Clear;
// and so on down the list. The extern matters because this header can be included by many source
// files: each one sees the variable, but exactly one of them may define it, or the link fails. The
// semicolon belongs to this macro, as the list itself puts nothing between its entries.
#define CITYGAME_GL_DECLARE(type, name) extern type name;
// Expands inside citygame::gl, so the short names such as Enable, Clear or GetError do not collide
// with functions elsewhere. The helper macro is dropped straight afterwards, while the list macro
// stays defined so that an including file can expand it with a helper of its own. A pointer that
// has no initialiser starts out null, and calling through it before loading is undefined
// behaviour.
CITYGAME_GL_FUNCTIONS(CITYGAME_GL_DECLARE)
#undef CITYGAME_GL_DECLARE

// Loads every entry point through `getProc`; returns the name of the first one missing, or nullptr.
const char* load(void* (*getProc)(const char*));

}  // namespace citygame::gl
