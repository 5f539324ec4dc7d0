/*
 * Builds vertex and index lists for simple solids, uploads them to OpenGL and hands out shared GPU
 * copies. Each generator fills a MeshData with six floats per vertex, position then normal, which
 * is the layout the GpuMesh constructor describes to the vertex array. MeshCache creates a GpuMesh
 * on the first request for a shape or capsule size and returns the same object afterwards.
 * Uploading, drawing and destroying all call OpenGL, so the context must be current for each of
 * them.
 */
#include "apps/window/Meshes.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace citygame {

namespace {

constexpr float kPi = 3.14159265358979f;

void vertex(MeshData& m, float x, float y, float z, float nx, float ny, float nz) {
  m.vertices.insert(m.vertices.end(), {x, y, z, nx, ny, nz});
}

// Rings of `slices` vertices, one after another, joined into quads.
void joinRings(MeshData& m, std::uint32_t first, int rings, int slices) {
  // Each ring holds slices + 1 vertices: the last repeats the first one's position, so no index
  // has to wrap round.
  for (int r = 0; r + 1 < rings; ++r)
    for (int s = 0; s < slices; ++s) {
      // With 20 slices, ring 1 and slice 3 give a = first + 24 and b = first + 45, the vertex at
      // the same angle one ring on.
      const std::uint32_t a = first + std::uint32_t(r * (slices + 1) + s);
      const std::uint32_t b = a + std::uint32_t(slices + 1);
      m.indices.insert(m.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
}

}  // namespace

MeshData cubeMesh() {
  MeshData m;
  // Per face: its normal and two axes across it.
  const float faces[6][3][3] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}};
  const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
  for (const auto& f : faces) {
    // Faces share no vertices, because each corner needs a different normal per face: 24 vertices
    // and 36 indices in all.
    const auto first = std::uint32_t(m.vertices.size() / 6);
    for (const auto& c : corners) {
      float p[3];
      // Half the normal reaches the face and the axes spread across it: the +x face's first corner
      // is (0.5, -0.5, -0.5).
      for (int i = 0; i < 3; ++i) p[i] = f[0][i] * 0.5f + f[1][i] * c[0] + f[2][i] * c[1];
      vertex(m, p[0], p[1], p[2], f[0][0], f[0][1], f[0][2]);
    }
    m.indices.insert(m.indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
  }
  return m;
}

// Rings run from the top pole to the bottom one. Both counts are divisors, so they must be above
// zero.
MeshData sphereMesh(int slices, int stacks) {
  MeshData m;
  for (int r = 0; r <= stacks; ++r) {
    const float phi = kPi * float(r) / float(stacks);
    for (int s = 0; s <= slices; ++s) {
      const float theta = 2 * kPi * float(s) / float(slices);
      const float x = std::sin(phi) * std::cos(theta), y = std::cos(phi), z = std::sin(phi) * std::sin(theta);
      // The unit direction serves as the normal, and half of it as the position. At the poles a
      // whole ring falls on one point.
      vertex(m, x * 0.5f, y * 0.5f, z * 0.5f, x, y, z);
    }
  }
  joinRings(m, 0, stacks + 1, slices);
  return m;
}

MeshData capsuleMesh(float radius, float height, int slices) {
  MeshData m;
  // The height includes both caps: radius 0.5 and height 2 put the cap centres at y = ±0.5. A
  // height below two radii is clamped, which leaves a sphere.
  const float half = std::max(0.0f, height * 0.5f - radius);
  // This divides the angle below, so slices must be at least 2.
  const int capRings = slices / 2;
  // Top cap, then the bottom cap: the band between them closes the side.
  for (int r = 0; r <= 2 * capRings + 1; ++r) {
    const bool top = r <= capRings;
    // The equator appears twice, once per cap. With 16 slices, rings 8 and 9 both have phi at 90
    // degrees, but lie at +half and -half; ring 17 ends at the bottom pole.
    const float phi = kPi * 0.5f * float(top ? r : r - 1) / float(capRings);
    const float y0 = top ? half : -half;
    for (int s = 0; s <= slices; ++s) {
      const float theta = 2 * kPi * float(s) / float(slices);
      const float x = std::sin(phi) * std::cos(theta), y = std::cos(phi), z = std::sin(phi) * std::sin(theta);
      vertex(m, x * radius, y0 + y * radius, z * radius, x, y, z);
    }
  }
  joinRings(m, 0, 2 * capRings + 2, slices);
  return m;
}

MeshData cylinderMesh(int slices) {
  MeshData m;
  for (int r = 0; r < 2; ++r)
    for (int s = 0; s <= slices; ++s) {
      const float theta = 2 * kPi * float(s) / float(slices);
      vertex(m, 0.5f * std::cos(theta), r == 0 ? 1.0f : -1.0f, 0.5f * std::sin(theta), std::cos(theta), 0,
             std::sin(theta));
    }
  joinRings(m, 0, 2, slices);
  for (int cap = 0; cap < 2; ++cap) {
    const float y = cap == 0 ? 1.0f : -1.0f;
    // Taken before the centre is added, so it is that vertex's own index. The caps repeat the rim
    // because their normals point along y, not outward.
    const auto centre = std::uint32_t(m.vertices.size() / 6);
    vertex(m, 0, y, 0, 0, y, 0);
    for (int s = 0; s <= slices; ++s) {
      const float theta = 2 * kPi * float(s) / float(slices);
      vertex(m, 0.5f * std::cos(theta), y, 0.5f * std::sin(theta), 0, y, 0);
    }
    for (int s = 0; s < slices; ++s) {
      const auto a = centre + 1 + std::uint32_t(s);
      if (cap == 0) m.indices.insert(m.indices.end(), {centre, a + 1, a});
      else m.indices.insert(m.indices.end(), {centre, a, a + 1});
    }
  }
  return m;
}

MeshData planeMesh(float size) {
  MeshData m;
  const float h = size * 0.5f;
  vertex(m, -h, 0, -h, 0, 1, 0);
  vertex(m, -h, 0, h, 0, 1, 0);
  vertex(m, h, 0, h, 0, 1, 0);
  vertex(m, h, 0, -h, 0, 1, 0);
  m.indices = {0, 1, 2, 0, 2, 3};
  return m;
}

// The element buffer binding is stored in the vertex array, so the array is bound first and
// unbound last. Vertices are 24 bytes apart, with the normal 12 bytes in.
GpuMesh::GpuMesh(const MeshData& data) : count_(GLsizei(data.indices.size())) {
  gl::GenVertexArrays(1, &vao_);
  gl::BindVertexArray(vao_);
  gl::GenBuffers(1, &vbo_);
  gl::BindBuffer(GL_ARRAY_BUFFER, vbo_);
  gl::BufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.vertices.size() * sizeof(float)), data.vertices.data(),
                 GL_STATIC_DRAW);
  gl::GenBuffers(1, &ibo_);
  gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(std::uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
  gl::EnableVertexAttribArray(0);
  gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
  gl::EnableVertexAttribArray(1);
  gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                          reinterpret_cast<const void*>(3 * sizeof(float)));
  gl::BindVertexArray(0);
}

GpuMesh::~GpuMesh() {
  gl::DeleteBuffers(1, &ibo_);
  gl::DeleteBuffers(1, &vbo_);
  gl::DeleteVertexArrays(1, &vao_);
}

// Leaves its vertex array bound; the shader and its uniforms are the caller's to set beforehand.
void GpuMesh::draw() const {
  gl::BindVertexArray(vao_);
  gl::DrawElements(GL_TRIANGLES, count_, GL_UNSIGNED_INT, nullptr);
}

// The returned reference stays valid while the cache lives, since entries are held by pointer and
// not removed.
const GpuMesh& MeshCache::shape(eng::MeshShape shape) {
  auto& slot = shapes_[int(shape)];
  if (!slot) {
    switch (shape) {
      case eng::MeshShape::Cube: slot = std::make_unique<GpuMesh>(cubeMesh()); break;
      case eng::MeshShape::Sphere: slot = std::make_unique<GpuMesh>(sphereMesh(20, 14)); break;
      case eng::MeshShape::Capsule: slot = std::make_unique<GpuMesh>(capsuleMesh(0.5f, 2.0f, 16)); break;
      case eng::MeshShape::Cylinder: slot = std::make_unique<GpuMesh>(cylinderMesh(20)); break;
      case eng::MeshShape::Plane: slot = std::make_unique<GpuMesh>(planeMesh(10.0f)); break;
      // A quad lies flat in xz like the plane, at a tenth of its size.
      case eng::MeshShape::Quad: slot = std::make_unique<GpuMesh>(planeMesh(1.0f)); break;
    }
  }
  return *slot;
}

const GpuMesh& MeshCache::capsule(float radius, float height) {
  // Centimetres are fine enough to share meshes between colliders of nearly the same size.
  const std::pair<int, int> key{int(std::lround(radius * 100)), int(std::lround(height * 100))};
  auto& slot = capsules_[key];
  // The first request fixes the real size: after a radius of 0.502, one of 0.498 also rounds to 50
  // and, at the same height, gets the 0.502 mesh.
  if (!slot) slot = std::make_unique<GpuMesh>(capsuleMesh(radius, height, 16));
  return *slot;
}

}  // namespace citygame
