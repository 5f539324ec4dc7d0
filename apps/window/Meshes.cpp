/*
 * Builds the primitive shapes on the CPU and draws them with OpenGL instancing. Each builder
 * returns interleaved positions and normals with triangle indices; GpuMesh passes them through
 * outwardWound() before sending them to its buffers, so the builders need not agree on a winding.
 * MeshCache makes each mesh when it is first asked for. Per frame, upload() must fill the instance
 * buffer before drawInstances() draws a range of it, and a GpuMesh needs a current GL context from
 * construction to destruction.
 */
#include "apps/window/Meshes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace citygame {

namespace {

constexpr float kPi = 3.14159265358979f;

// Six floats per vertex is the layout that the size() / 6 index sums, outwardWound() and the
// attribute pointers all count on.
void vertex(MeshData& m, float x, float y, float z, float nx, float ny, float nz) {
  m.vertices.insert(m.vertices.end(), {x, y, z, nx, ny, nz});
}

// Rings of `slices` vertices, one after another, joined into quads.
void joinRings(MeshData& m, std::uint32_t first, int rings, int slices) {
  for (int r = 0; r + 1 < rings; ++r)
    for (int s = 0; s < slices; ++s) {
      // A ring holds slices + 1 vertices, the last repeating the first to close the seam. With 12
      // slices, r = 1 and s = 2 give a = first + 15 and b = first + 28.
      const std::uint32_t a = first + std::uint32_t(r * (slices + 1) + s);
      const std::uint32_t b = a + std::uint32_t(slices + 1);
      m.indices.insert(m.indices.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
}

}  // namespace

// Every face gets four vertices of its own, 24 in all, because a shared corner could carry only
// one normal and the edges would shade as if rounded.
MeshData cubeMesh() {
  MeshData m;
  // Per face: its normal and two axes across it.
  const float faces[6][3][3] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}};
  const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
  for (const auto& f : faces) {
    const auto first = std::uint32_t(m.vertices.size() / 6);
    for (const auto& c : corners) {
      float p[3];
      for (int i = 0; i < 3; ++i) p[i] = f[0][i] * 0.5f + f[1][i] * c[0] + f[2][i] * c[1];
      vertex(m, p[0], p[1], p[2], f[0][0], f[0][1], f[0][2]);
    }
    m.indices.insert(m.indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
  }
  return m;
}

MeshData sphereMesh(int slices, int stacks) {
  MeshData m;
  for (int r = 0; r <= stacks; ++r) {
    // phi runs from the top pole at r = 0 to the bottom one; with 8 stacks r = 4 is the equator.
    // The unit direction serves as the normal and, halved, as the position.
    const float phi = kPi * float(r) / float(stacks);
    for (int s = 0; s <= slices; ++s) {
      const float theta = 2 * kPi * float(s) / float(slices);
      const float x = std::sin(phi) * std::cos(theta), y = std::cos(phi), z = std::sin(phi) * std::sin(theta);
      vertex(m, x * 0.5f, y * 0.5f, z * 0.5f, x, y, z);
    }
  }
  joinRings(m, 0, stacks + 1, slices);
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
    // The caps repeat the rim vertices because their normals point along y, while the side's point
    // outwards.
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

MeshData coneMesh(int slices) {
  MeshData m;
  // The normal leans up by radius over slant: 1 / sqrt(1.25) is about 0.894 outwards, and half of
  // that, 0.447, upwards.
  const float slope = 1.0f / std::sqrt(1.0f + 0.25f);  // side normal of a cone of height 1, radius 0.5
  for (int s = 0; s <= slices; ++s) {
    const float theta = 2 * kPi * float(s) / float(slices);
    const float c = std::cos(theta), n = std::sin(theta);
    vertex(m, 0, 0.5f, 0, c * slope, 0.5f * slope, n * slope);
    vertex(m, 0.5f * c, -0.5f, 0.5f * n, c * slope, 0.5f * slope, n * slope);
  }
  for (int s = 0; s < slices; ++s) {
    // Tip and rim alternate, so slice 2 joins vertices 4, 5 and 7: its tip, its rim point and the
    // next one.
    const auto a = std::uint32_t(s * 2);
    m.indices.insert(m.indices.end(), {a, a + 1, a + 3});
  }
  const auto centre = std::uint32_t(m.vertices.size() / 6);
  vertex(m, 0, -0.5f, 0, 0, -1, 0);
  for (int s = 0; s <= slices; ++s) {
    const float theta = 2 * kPi * float(s) / float(slices);
    vertex(m, 0.5f * std::cos(theta), -0.5f, 0.5f * std::sin(theta), 0, -1, 0);
  }
  for (int s = 0; s < slices; ++s) {
    const auto a = centre + 1 + std::uint32_t(s);
    m.indices.insert(m.indices.end(), {centre, a, a + 1});
  }
  return m;
}

MeshData ringMesh(int slices, float tube) {
  MeshData m;
  const int sides = 6;
  // The tube's centre line is pulled in so the outer edge lands on 0.5: a tube of 0.12 gives major
  // 0.44 and minor 0.06.
  const float major = 0.5f - tube * 0.5f, minor = tube * 0.5f;
  for (int r = 0; r <= slices; ++r) {
    const float theta = 2 * kPi * float(r) / float(slices);
    for (int s = 0; s <= sides; ++s) {
      const float phi = 2 * kPi * float(s) / float(sides);
      const float nx = std::cos(phi) * std::cos(theta), ny = std::sin(phi), nz = std::cos(phi) * std::sin(theta);
      const float rr = major + minor * std::cos(phi);
      vertex(m, rr * std::cos(theta), minor * std::sin(phi) * 2.0f, rr * std::sin(theta), nx, ny, nz);
    }
  }
  joinRings(m, 0, slices + 1, sides);
  return m;
}

// Every triangle wound counter-clockwise seen from the side its vertex normals face, so the view can
// leave out the faces turned away from it.
MeshData outwardWound(MeshData m) {
  auto at = [&](std::uint32_t i) {
    return std::array<float, 6>{m.vertices[i * 6], m.vertices[i * 6 + 1], m.vertices[i * 6 + 2],
                                m.vertices[i * 6 + 3], m.vertices[i * 6 + 4], m.vertices[i * 6 + 5]};
  };
  for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const auto a = at(m.indices[t]), b = at(m.indices[t + 1]), c = at(m.indices[t + 2]);
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    // The sum of the three normals stands in for their average, as only the sign of the dot
    // product matters.
    const float facing = n[0] * (a[3] + b[3] + c[3]) + n[1] * (a[4] + b[4] + c[4]) + n[2] * (a[5] + b[5] + c[5]);
    // Negative means the winding faces inwards, and swapping two corners reverses it.
    if (facing < 0) std::swap(m.indices[t + 1], m.indices[t + 2]);
  }
  return m;
}

GpuMesh::GpuMesh(const MeshData& source) : count_(GLsizei(source.indices.size())) {
  const MeshData data = outwardWound(source);
  gl::GenVertexArrays(1, &vao_);
  // Bound first, because the vertex array records the index buffer and, for each attribute, the
  // array buffer bound when its pointer is set.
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
  // Per instance: the four columns of the placement, the colour, the surface.
  gl::GenBuffers(1, &instances_);
  gl::BindBuffer(GL_ARRAY_BUFFER, instances_);
  // Six vec4 attributes cover the 96 bytes of an Instance: 2 to 5 the matrix, 6 the colour at byte
  // 64, 7 the params at byte 80. The divisor of 1 steps them once per instance.
  for (GLuint i = 0; i < 6; ++i) {
    gl::EnableVertexAttribArray(2 + i);
    gl::VertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                            reinterpret_cast<const void*>(std::size_t(i) * 4 * sizeof(float)));
    gl::VertexAttribDivisor(2 + i, 1);
  }
  gl::BindVertexArray(0);
}

GpuMesh::~GpuMesh() {
  gl::DeleteBuffers(1, &instances_);
  gl::DeleteBuffers(1, &ibo_);
  gl::DeleteBuffers(1, &vbo_);
  gl::DeleteVertexArrays(1, &vao_);
}

void GpuMesh::upload(const Instance* instances, std::size_t count) {
  if (count == 0) return;
  gl::BindBuffer(GL_ARRAY_BUFFER, instances_);
  if (count > capacity_) {
    // At least doubling keeps reallocations rare: from 100, a request for 101 gives 200. The
    // buffer keeps its name, so the attribute pointers stay valid.
    capacity_ = std::max(count, capacity_ * 2);
    gl::BufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity_ * sizeof(Instance)), nullptr, GL_STREAM_DRAW);
  }
  gl::BufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(count * sizeof(Instance)), instances);
}

void GpuMesh::drawInstances(std::size_t first, std::size_t count) const {
  if (count == 0) return;
  gl::BindVertexArray(vao_);
  if (first > 0) {
    // Start the per-instance attributes at `first`.
    gl::BindBuffer(GL_ARRAY_BUFFER, instances_);
    // With first = 10 the instance pointers move 960 bytes on, while the mesh attributes stay.
    for (GLuint i = 0; i < 6; ++i)
      gl::VertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<const void*>(first * sizeof(Instance) + std::size_t(i) * 4 * sizeof(float)));
  }
  gl::DrawElementsInstanced(GL_TRIANGLES, count_, GL_UNSIGNED_INT, nullptr, GLsizei(count));
  // The vertex array remembers the moved pointers, so they go back to 0 for the next draw.
  if (first > 0)
    for (GLuint i = 0; i < 6; ++i)
      gl::VertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<const void*>(std::size_t(i) * 4 * sizeof(float)));
}

GpuMesh& MeshCache::prim(Prim p) {
  auto& slot = prims_[std::size_t(p)];
  if (!slot) {
    switch (p) {
      case Prim::Cube: slot = std::make_unique<GpuMesh>(cubeMesh()); break;
      case Prim::Sphere: slot = std::make_unique<GpuMesh>(sphereMesh(12, 8)); break;
      case Prim::Cylinder: {
        MeshData m = cylinderMesh(12);
        // cylinderMesh() is 2 high, so y is halved to match the other shapes; the normals are
        // horizontal or along y and stay right.
        for (std::size_t i = 1; i < m.vertices.size(); i += 6) m.vertices[i] *= 0.5f;  // height 1
        slot = std::make_unique<GpuMesh>(m);
        break;
      }
      case Prim::Cone: slot = std::make_unique<GpuMesh>(coneMesh(12)); break;
      case Prim::Ring: slot = std::make_unique<GpuMesh>(ringMesh(24, 0.12f)); break;
      case Prim::Quad:
      case Prim::Count: slot = std::make_unique<GpuMesh>(planeMesh(1.0f)); break;
    }
  }
  return *slot;
}

}  // namespace citygame
