/*
 * Builds a player or weapon figure from a character file and draws it with OpenGL, blending
 * vertices and tags between two frames. Load picks the kind and loads its meshes; BuildPart copies
 * each into a part, and for a player LinkTag then hangs upper on lower and head on upper. DrawPart
 * follows those links recursively, so drawing the lower part draws the whole player. The links are
 * plain pointers to sibling members, so they hold only while the object stays at its address.
 * Before Load the parts are empty and draw nothing.
 */
#include "model/Model_MD3.h"

#include "model/XmlFile.h"
#include "render/Material.h"

#include <GL/gl.h>
#include <tinyxml.h>

#include <algorithm>
#include <exception>
#include <iostream>
#include <memory>

namespace {

constexpr int kAnimationCount = 25;

// Interpolated positions and normals of the surface being drawn, shared by every character
// model: sized for the largest surface built so far, so drawing allocates nothing.
std::vector<float> s_positions;
std::vector<float> s_normals;

// Both buffers grow together and never shrink, so testing one size covers both. Growing drops the
// old contents and may move the storage: callers fill the buffers and take their data pointers
// after this call.
void ReserveBuffers(int vertices)
{
    // A negative count becomes zero before the cast, which would otherwise turn it into a huge
    // size.
    const std::size_t floats = std::size_t(std::max(vertices, 0)) * 3;
    if (s_positions.size() < floats) {
        s_positions.assign(floats, 0.0f);
        s_normals.assign(floats, 0.0f);
    }
}

// A frame number a caller asked for, kept inside the frames that exist.
int ClampFrame(int frame, int frames)
{
    // The upper bound is at least 0, as std::clamp needs low <= high. With 10 frames, 12 becomes 9
    // and -1 becomes 0; with no frames the result is 0.
    return std::clamp(frame, 0, std::max(frames - 1, 0));
}

// Turns a loader's exception into null, so that LoadPlayer can give up while LoadWeapon skips the
// file and goes on.
std::unique_ptr<CModelLoader_MD3> TryLoader(const std::string& fileName)
{
    try {
        return std::make_unique<CModelLoader_MD3>(fileName);
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace

CModel_MD3::~CModel_MD3() = default;

int CModel_MD3::Load(const std::string& fileName)
{
    TiXmlDocument document;
    if (LoadXmlFile(fileName, document) != 0)
        return -1;
    const TiXmlElement* root = document.RootElement();
    // A document without a root element counts as loaded, with no parts built.
    if (root == nullptr)
        return 0;
    const char* name = root->Attribute("name");
    const char* type = root->Attribute("type");
    // A missing type means a player. The null test has to come first, because a std::string must
    // not be made from null.
    if (type == nullptr || std::string(type) == "player") {
        m_characterKind = CHARACTER_PLAYER;
    } else if (std::string(type) == "weapon") {
        m_characterKind = CHARACTER_WEAPON;
    } else {
        // Neither kind: nothing is loaded rather than guessing which meshes were meant.
        std::cout << "Unknown character type " << type << " in " << fileName << "! Nothing loaded." << '\n';
        return 0;
    }
    if (name == nullptr)
        return 0;
    return m_characterKind == CHARACTER_PLAYER ? LoadPlayer(name) : LoadWeapon(root, name);
}

int CModel_MD3::LoadPlayer(const std::string& name)
{
    m_path = "models/players/" + name + "/";
    std::unique_ptr<CModelLoader_MD3> head, upper, lower;
    // Loads in this order and stops at the first failure. No part is built until all three loaders
    // exist, so a failed player leaves the parts as they were.
    if (!(head = TryLoader(m_path + "head.md3")) || !(upper = TryLoader(m_path + "upper.md3")) ||
        !(lower = TryLoader(m_path + "lower.md3"))) {
        std::cout << "Unable to load MD3 " << name << "!" << '\n';
        return -1;
    }
    BuildPart(*head, m_headPart, "head");
    BuildPart(*upper, m_upperPart, "upper");
    BuildPart(*lower, m_lowerPart, "lower");
    // Linking comes after every BuildPart, which resets a part's links and fills the tags searched
    // here. The weapon tag has no child part: it only marks where the held model goes.
    LinkTag(m_lowerPart, &m_upperPart, "tag_torso");
    LinkTag(m_upperPart, &m_headPart, "tag_head");
    LinkTag(m_upperPart, nullptr, "tag_weapon");
    // All three read the same animation.cfg.
    m_animations = head->GetAnimations();
    if (m_animations.size() > std::size_t(kAnimationCount))
        m_animations.resize(kAnimationCount);
    return 0;
}

// The meshes may come in any order and each is optional, so a weapon with none of them still
// returns 0.
int CModel_MD3::LoadWeapon(const TiXmlElement* root, const std::string& name)
{
    m_path = "/models/weapons2/" + name + "/";
    std::unique_ptr<CModelLoader_MD3> normal, hand, flash;
    for (const TiXmlElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const std::string element = child->Value();
        const char* file = child->Attribute("file");
        std::unique_ptr<CModelLoader_MD3>* slot = element == "normal" ? &normal
                                                  : element == "hand" ? &hand
                                                  : element == "flash" ? &flash
                                                                       : nullptr;
        if (slot == nullptr || file == nullptr)
            continue;
        // A file that cannot be loaded must not discard an earlier one of the same element.
        if (std::unique_ptr<CModelLoader_MD3> loader = TryLoader(m_path + file))
            *slot = std::move(loader);
        else
            std::cout << "Unable to load MD3 :(" << '\n';
    }
    // Parts are built only after the whole list is read, so a loader replaced by a later element
    // never reaches BuildPart.
    if (flash)
        BuildPart(*flash, m_flashPart, "flash");
    if (hand)
        BuildPart(*hand, m_handPart, "hand");
    if (normal)
        BuildPart(*normal, m_normalPart, "normal");
    return 0;
}

void CModel_MD3::BuildPart(CModelLoader_MD3& loader, CMD3Part& part, const std::string& name)
{
    part.m_tagCount = loader.GetTagCount();
    part.m_name = name;
    part.m_frameCount = loader.GetFrameCount();
    part.m_surfaces.clear();
    for (int i = 0; i < loader.GetSubgroupCount(); ++i) {
        const CMD3Surface* source = loader.GetSurface(i);
        if (source == nullptr)
            continue;
        // The surface keeps the frames the loader holds for it, which may differ from the header's count.
        CMD3Surface surface = *source;
        surface.m_name.clear();
        ReserveBuffers(surface.m_vertexCount);
        part.m_surfaces.push_back(std::move(surface));
    }
    // One link per tag number, shared by all frames. This drops earlier links, so a rebuilt part
    // has to be linked again.
    part.m_links.assign(std::size_t(std::max(part.m_tagCount, 0)), CMD3Link{});
    part.m_linkCount = int(part.m_links.size());

    part.m_tags.clear();
    // Multiplied in 64 bits, so two large counts cannot overflow an int. Tags are fetched by one
    // running number: with 4 tags per frame, k = 9 is tag 1 of frame 2.
    const long long tags = (long long)std::max(part.m_frameCount, 0) * std::max(part.m_tagCount, 0);
    for (long long k = 0; k < tags; ++k) {
        CMD3Tag tag;
        tag.m_name = loader.GetTagName(int(k));
        tag.m_origin = loader.GetTagOrigin(int(k));
        if (const CVector3* axes = loader.GetTagAxes(int(k)))
            std::copy(axes, axes + 3, tag.m_axes);
        if (tag.m_name == "tag_weapon") {
            ++m_weaponTags;
            std::cout << k / 3 << " Position: " << tag.m_origin << '\n';
        }
        part.m_tags.push_back(tag);
    }
    std::cout << "Num weapon tags: " << m_weaponTags << '\n';
}

void CModel_MD3::LinkTag(CMD3Part& part, CMD3Part* child, const std::string& tagName)
{
    std::cout << "Num tags = " << part.m_tags.size() << '\n';
    const auto it = std::find_if(part.m_tags.begin(), part.m_tags.end(),
                                 [&](const CMD3Tag& tag) { return tag.m_name == tagName; });
    if (it == part.m_tags.end())
        return;
    // Only frame 0's records can name a link: later frames repeat the same tag numbers.
    const std::size_t t = std::size_t(it - part.m_tags.begin());
    // With 3 tags per frame, a name first found at entry 4 belongs to frame 1 and is not linked.
    if (t >= part.m_links.size())
        return;
    if (child != nullptr)
        part.m_links[t].m_child = child;
    else
        part.m_links[t].m_holdsModel = true;
}

// The first state with the part's name wins; without a match, or with null states, the part stays
// at frame 0 with no blending. The same states go down to the children, which look up their own
// names. The recursion relies on the links having no cycle, as in LoadPlayer's chain from lower to
// head.
void CModel_MD3::DrawPart(const CMD3Part& part, const CMD3FrameState* states, int count, CModel* heldModel)
{
    int a = 0, b = 0;
    float t = 0.0f;
    for (int i = 0; states != nullptr && i < count; ++i)
        if (states[i].m_part == part.m_name) {
            a = states[i].m_frame;
            b = states[i].m_nextFrame;
            t = states[i].m_lerp;
            break;
        }

    for (const CMD3Surface& surface : part.m_surfaces) {
        const std::size_t v = std::size_t(std::max(surface.m_vertexCount, 0));
        // Frames lie end to end, v * 3 floats each: with 100 vertices, frame 2 starts at float
        // 600. The clamp uses the surface's own frame count, since the arrays hold just those
        // frames.
        const std::size_t fa = std::size_t(ClampFrame(a, surface.m_frameCount)) * v * 3;
        const std::size_t fb = std::size_t(ClampFrame(b, surface.m_frameCount)) * v * 3;
        // A surface whose arrays do not reach the end of both frames is skipped. Normals are read
        // at the same offsets, so their array must match in size.
        if (fa + v * 3 > surface.m_vertices.size() || fb + v * 3 > surface.m_vertices.size() ||
            surface.m_normals.size() != surface.m_vertices.size())
            continue;
        // Changes nothing after BuildPart has reserved for this surface, but keeps the writes
        // below in range for a part filled any other way.
        ReserveBuffers(int(v));
        for (std::size_t k = 0; k < v * 3; ++k) {
            const float pa = surface.m_vertices[fa + k], pb = surface.m_vertices[fb + k];
            const float na = surface.m_normals[fa + k], nb = surface.m_normals[fb + k];
            // A lerp of 0 gives the first frame and 1 the next: from 10 to 14 at 0.25 gives 11.
            s_positions[k] = pa + (pb - pa) * t;
            s_normals[k] = na + (nb - na) * t;
        }
        BindMaterial(surface.m_material);
        CVertexArrays arrays;
        // OpenGL reads these client arrays during glDrawElements, so the next surface may reuse
        // the buffers once that call returns.
        glVertexPointer(3, GL_FLOAT, 0, s_positions.data());
        glTexCoordPointer(2, GL_FLOAT, 0, surface.m_texCoords.data());
        glNormalPointer(GL_FLOAT, 0, s_normals.data());
        glDrawElements(GL_TRIANGLES, GLsizei(surface.m_indices.size()), GL_UNSIGNED_INT, surface.m_indices.data());
    }

    // Tags are clamped to the part's frame count, which may differ from the count of a surface.
    const int tagFrameA = ClampFrame(a, part.m_frameCount), tagFrameB = ClampFrame(b, part.m_frameCount);
    for (int n = 0; n < part.m_linkCount; ++n) {
        const CMD3Link& link = part.m_links[std::size_t(n)];
        if (link.m_child == nullptr && !link.m_holdsModel)
            continue;
        // With 3 tags per frame, tag 1 of frame 2 is entry 7.
        const std::size_t ia = std::size_t(tagFrameA) * std::size_t(part.m_tagCount) + std::size_t(n);
        const std::size_t ib = std::size_t(tagFrameB) * std::size_t(part.m_tagCount) + std::size_t(n);
        if (ia >= part.m_tags.size() || ib >= part.m_tags.size())
            continue;
        const CMD3Tag& ta = part.m_tags[ia];
        const CMD3Tag& tb = part.m_tags[ib];
        CVector3 rows[3];
        for (int r = 0; r < 3; ++r)
            rows[r] = ta.m_axes[r] + (tb.m_axes[r] - ta.m_axes[r]) * t;
        const CVector3 origin = ta.m_origin + (tb.m_origin - ta.m_origin) * t;
        // OpenGL takes matrices column by column, so each blended axis becomes a column and the
        // origin the translation. The child's local x axis thus points along rows[0].
        const GLfloat matrix[16] = {rows[0].x, rows[0].y, rows[0].z, 0, rows[1].x, rows[1].y, rows[1].z, 0,
                                    rows[2].x, rows[2].y, rows[2].z, 0, origin.x,  origin.y,  origin.z,  1};
        // Push and pop keep each tag relative to this part instead of to the tag drawn before it,
        // while a child still inherits the full chain of transforms.
        glPushMatrix();
        glMultMatrixf(matrix);
        if (link.m_child != nullptr)
            DrawPart(*link.m_child, states, count, heldModel);
        else if (heldModel != nullptr)
            heldModel->Draw(CVector3(0, 0, 0), CQuaternion::FromAxisAngle(CVector3(1, 0, 0), 0.0f));
        glPopMatrix();
    }
}

// Uses the normal part at frame 0 only, so a player, which has no such mesh, draws nothing here. A
// weapon held by another figure is drawn through this method, with the tag's matrix already set.
void CModel_MD3::Draw(const CVector3& position, const CQuaternion&)
{
    CVertexArrays arrays;
    glPushMatrix();
    glTranslatef(position.x, position.y, position.z);
    DrawPart(m_normalPart, nullptr, 0, nullptr);
    glPopMatrix();
}

// Null states keep every part at frame 0. The held model is passed on for a player only.
void CModel_MD3::DrawPose(const CVector3& position, const CQuaternion& rotation, CModel* heldModel)
{
    std::cout << "Drawing at " << position << '\n';
    CVertexArrays arrays;
    PushPose(position, rotation);
    if (m_characterKind == CHARACTER_PLAYER)
        DrawPart(m_lowerPart, nullptr, 0, heldModel);
    else
        DrawPart(m_normalPart, nullptr, 0, nullptr);
    glPopMatrix();
}

// Starts at the lower part, so it shows players. States are matched by the names given in
// LoadPlayer, which lets the legs and torso run different animations at once.
void CModel_MD3::DrawAnimated(const CMD3FrameState* states, int count, const CVector3& position,
                              const CQuaternion& rotation, CModel* heldModel)
{
    CVertexArrays arrays;
    PushPose(position, rotation);
    DrawPart(m_lowerPart, states, count, heldModel);
    glPopMatrix();
}

CMD3Animation CModel_MD3::GetAnimation(int index) const
{
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (index >= 0 && std::size_t(index) < m_animations.size())
        return m_animations[std::size_t(index)];
    // Missing from animation.cfg: a still of frame 0, so callers never divide by a zero length or rate.
    CMD3Animation still;
    still.m_numFrames = 1;
    still.m_fps = 1;
    return still;
}

// The buffer may be longer than the surface drawn last: only its first vertex count * 3 floats
// belong to that surface, the rest are left from larger ones.
const std::vector<float>& CModel_MD3::GetBlendedPositions()
{
    return s_positions;
}

const std::vector<float>& CModel_MD3::GetBlendedNormals()
{
    return s_normals;
}

// Parts get their names in BuildPart, so asking for "flash" on a weapon without that mesh gives
// null.
const CMD3Part* CModel_MD3::GetPart(const std::string& name) const
{
    for (const CMD3Part* part : {&m_normalPart, &m_handPart, &m_flashPart, &m_headPart, &m_upperPart, &m_lowerPart})
        if (part->m_name == name)
            return part;
    return nullptr;
}
