#pragma once
// The primitive shapes as triangle lists with normals, built once and kept on the GPU, each drawn
// as many instances as the frame has of it in one call.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "apps/window/GlApi.h"
#include "apps/window/Models.h"

namespace citygame {

struct MeshData {
  std::vector<float> vertices;  // x, y, z, nx, ny, nz
  std::vector<std::uint32_t> indices;
};

MeshData cubeMesh();                                  // unit cube about the origin
MeshData sphereMesh(int slices, int stacks);          // diameter 1
MeshData cylinderMesh(int slices);                    // diameter 1, height 2
MeshData planeMesh(float size);                       // in xz, facing +y
MeshData coneMesh(int slices);                        // base diameter 1 at y -0.5, tip at y 0.5
MeshData ringMesh(int slices, float tube);            // in xz, outer diameter 1, tube thickness `tube`

// What the shader reads of one instance: its placement, colour and surface (kind, glow, spare).
struct Instance {
  float model[16];
  float color[4];
  float params[4];
};

class GpuMesh {
 public:
  explicit GpuMesh(const MeshData& data);
  ~GpuMesh();
  GpuMesh(const GpuMesh&) = delete;
  GpuMesh& operator=(const GpuMesh&) = delete;
  // Sends `count` instances and draws them in one call; `first` skips that many already sent.
  void upload(const Instance* instances, std::size_t count);
  void drawInstances(std::size_t first, std::size_t count) const;

 private:
  GLuint vao_ = 0, vbo_ = 0, ibo_ = 0, instances_ = 0;
  GLsizei count_ = 0;
  std::size_t capacity_ = 0;
};

// One mesh per primitive, made on first use: the set is fixed, so nothing data does can grow it.
class MeshCache {
 public:
  GpuMesh& prim(Prim p);

 private:
  std::array<std::unique_ptr<GpuMesh>, std::size_t(Prim::Count)> prims_;
};

}  // namespace citygame
