#pragma once

#include "math/Vector3.h"
#include "model/ModelLoader.h"

#include <cstdint>
#include <string>
#include <vector>

class CMaterial;

// One MD3 surface, converted: positions and normals of every frame (frame f's
// vertices start at vertex f * m_vertexCount), one frame's texture coordinates,
// and indices naming vertices of one frame.
struct CMD3Surface
{
    std::string m_name;
    BlockArray<float> m_vertices;  // three per vertex, all frames
    BlockArray<float> m_normals;   // three per vertex, all frames
    BlockArray<float> m_texCoords; // two per vertex, one frame
    BlockArray<std::uint32_t> m_indices;
    CMaterial* m_material = nullptr; // owned by the material manager
    int m_vertexCount = 0;           // vertices per frame
    int m_indexCount = 0;
    int m_frameCount = 0;
};

// A named attachment frame of one animation frame.
struct CMD3Tag
{
    std::string m_name;
    CVector3 m_origin;
    CVector3 m_axes[3];
};

// One line of animation.cfg.
struct CMD3Animation
{
    int m_firstFrame = 0;
    int m_numFrames = 0;
    int m_loopingFrames = 0;
    int m_fps = 0;
};

// Reads a Quake III MD3 mesh (and the animation.cfg beside it). The file is
// untrusted: every count, offset and size is checked against the file's
// length before anything is read or allocated, and a file that fails the
// checks is refused with a console line naming it and the reason.
class CModelLoader_MD3 : public IModelLoader
{
public:
    // Loads fileName; throws std::runtime_error("Unable to load!") when it cannot.
    explicit CModelLoader_MD3(const std::string& fileName);
    ~CModelLoader_MD3() override;

    int GetSubgroupCount() override;
    CMaterial* GetSubgroupMaterial(int i) override;
    const float* GetVertices(int i) override;
    const float* GetTexCoords(int i) override;
    const float* GetNormals(int i) override;
    const std::uint32_t* GetIndices(int i) override;
    // The vertices of all frames of surface i.
    int GetVertexCount(int i) override;
    int GetIndexCount(int i) override;
    std::string GetSubgroupName(int i) override;
    int Load(const std::string& fileName) override;

    // Vertices per frame of surface i.
    int GetFrameVertexCount(int i);
    // Moves surface i's arrays into the given vectors, the texture coordinates zero-padded to
    // cover every frame's vertices, so that a model keeps them without a copy. The surface
    // keeps its counts but not its arrays: GetVertices and the other arrays of surface i are not
    // to be read afterwards. False, leaving the vectors alone, for a bad i.
    bool TakeArrays(int i, BlockArray<float>& vertices, BlockArray<float>& texCoords, BlockArray<float>& normals,
                    BlockArray<std::uint32_t>& indices) override;
    // The surface itself (read-only, owned by the loader), or null for a bad number.
    const CMD3Surface* GetSurface(int i) const;
    // The header's frame count (a surface may hold its own; see CMD3Surface::m_frameCount).
    int GetFrameCount() const { return m_frameCount; }
    // Tags per frame.
    int GetTagCount() const { return m_tagCount; }
    // Tag k counted over all frames (frame-major: frame f's tag t is k = f * GetTagCount() + t);
    // a k outside 0 .. GetFrameCount() * GetTagCount() - 1 gives "", the origin, or null.
    std::string GetTagName(int k) const;
    CVector3 GetTagOrigin(int k) const;
    // Tag k's three axis rows (read-only, owned by the loader), or null.
    const CVector3* GetTagAxes(int k) const;
    // The animations read from animation.cfg, in line order.
    const std::vector<CMD3Animation>& GetAnimations() const { return m_animations; }
    // Columns of animation a; 0 for a number outside the list.
    int GetAnimationFirstFrame(int a) const;
    int GetAnimationNumFrames(int a) const;
    int GetAnimationLoopingFrames(int a) const;
    int GetAnimationFps(int a) const;
    // Reads an animation.cfg; 0 when it held exactly 25 animations (the legs are then rebased), else -1.
    int LoadAnimations(const std::string& fileName);

private:
    struct SRawSurface;
    struct SFile;

    // The readers check their part of file against its length before reading it and
    // fill file's raw records; 0, or -1 after the console line naming the file and reason.
    int ReadHeader(SFile& file);
    int ReadFrames(SFile& file);
    int ReadTags(SFile& file);
    int ReadSurfaces(SFile& file);
    // Surface number at byte start: 0 when read (size gets its end offset), 1 when a wrong
    // ident ends the surface list, -1 when refused.
    int ReadSurface(SFile& file, int number, std::int64_t start, std::int64_t& size);
    // Converts the checked raw records into surfaces and tags, then reads animation.cfg.
    void BuildMeshes(const SFile& file);
    void Clear();

    std::string m_directory;
    int m_frameCount = 0;
    int m_tagCount = 0;
    std::vector<CMD3Surface> m_surfaces;
    std::vector<CMD3Tag> m_tags;
    std::vector<CMD3Animation> m_animations;
};
