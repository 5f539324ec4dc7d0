#pragma once
// Graybox shapes as triangle lists with normals, built once and kept on the GPU.
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "apps/window/GlApi.h"
#include "engine/render/Renderer.h"

namespace citygame {

struct MeshData {
  std::vector<float> vertices;  // x, y, z, nx, ny, nz
  std::vector<std::uint32_t> indices;
};

MeshData cubeMesh();                                  // unit cube about the origin
MeshData sphereMesh(int slices, int stacks);          // diameter 1
MeshData capsuleMesh(float radius, float height, int slices);  // along y, end caps included
MeshData cylinderMesh(int slices);                    // diameter 1, height 2
MeshData planeMesh(float size);                       // in xz, facing +y

class GpuMesh {
 public:
  explicit GpuMesh(const MeshData& data);
  ~GpuMesh();
  GpuMesh(const GpuMesh&) = delete;
  GpuMesh& operator=(const GpuMesh&) = delete;
  void draw() const;

 private:
  GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
  GLsizei count_ = 0;
};

// The shapes a renderer or collider can take; capsules are built per proportion.
class MeshCache {
 public:
  const GpuMesh& shape(eng::MeshShape shape);
  const GpuMesh& capsule(float radius, float height);

 private:
  std::map<int, std::unique_ptr<GpuMesh>> shapes_;
  std::map<std::pair<int, int>, std::unique_ptr<GpuMesh>> capsules_;
};

}  // namespace citygame
