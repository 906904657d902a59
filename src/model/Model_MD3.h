#pragma once

#include "model/Model.h"
#include "model/ModelLoader_MD3.h"

#include <string>
#include <vector>

struct CMD3Part;

// What hangs at one tag number of a part.
struct CMD3Link
{
    CMD3Part* m_child = nullptr; // a part of the same model, not owned
    bool m_holdsModel = false;   // the held model (a weapon) is drawn here
};

// One mesh of a character: its surfaces with every frame, its tags per frame and what hangs at them.
struct CMD3Part
{
    std::vector<CMD3Surface> m_surfaces;
    std::vector<CMD3Tag> m_tags; // frame-major: frame f's tag t is entry f * m_tagCount + t
    int m_linkCount = 0;
    std::vector<CMD3Link> m_links;
    int m_frameCount = 0;
    int m_tagCount = 0;
    std::string m_name;
};

// Which frames a part shows: m_lerp blends from m_frame toward m_nextFrame.
struct CMD3FrameState
{
    std::string m_part;
    int m_frame = 0;
    int m_nextFrame = 0;
    float m_lerp = 0.0f;
};

// An animated figure made of MD3 meshes, read from a character file (".oz3"):
// a player (legs, torso and head joined at their tags, animated per part) or a
// weapon (normal, hand and flash meshes). Owned by the model manager.
class CModel_MD3 : public CModel
{
public:
    enum ECharacterKind
    {
        CHARACTER_NONE = -1,
        CHARACTER_WEAPON = 0,
        CHARACTER_PLAYER = 1,
    };

    CModel_MD3() = default;
    ~CModel_MD3() override;

    // Reads the character file and its MD3 meshes; 0, or -1 when the file is missing, is not XML,
    // or a player mesh cannot be loaded.
    int Load(const std::string& fileName) override;
    // Draws the weapon mesh at position (the rotation is not applied).
    void Draw(const CVector3& position, const CQuaternion& rotation) override;
    // Draws the figure at frame 0, holding heldModel (may be null) at "tag_weapon".
    virtual void DrawPose(const CVector3& position, const CQuaternion& rotation, CModel* heldModel);
    // Draws the figure with the frames the states give per part (parts not named stay at frame 0).
    virtual void DrawAnimated(const CMD3FrameState* states, int count, const CVector3& position,
                              const CQuaternion& rotation, CModel* heldModel);

    // Animation index (0 .. 24) as animation.cfg gives it; a missing one is a still of frame 0.
    CMD3Animation GetAnimation(int index) const;
    int GetCharacterKind() const { return m_characterKind; }
    const std::string& GetPath() const { return m_path; }
    // The blended positions (or normals) of the surface drawn last, three floats per vertex; shared
    // by every character model and overwritten by each surface drawn.
    static const std::vector<float>& GetBlendedPositions();
    static const std::vector<float>& GetBlendedNormals();
    // The part of that name ("lower", "upper", "head", "normal", "hand", "flash"), or null.
    const CMD3Part* GetPart(const std::string& name) const;

    // Copies the loader's surfaces, tags and counts into part.
    void BuildPart(CModelLoader_MD3& loader, CMD3Part& part, const std::string& name);
    // Hangs child (or, without one, the held model) at part's tag of that name.
    void LinkTag(CMD3Part& part, CMD3Part* child, const std::string& tagName);
    // Draws part with its frames from states, then what hangs at its tags.
    void DrawPart(const CMD3Part& part, const CMD3FrameState* states, int count, CModel* heldModel);

private:
    int LoadPlayer(const std::string& name);
    int LoadWeapon(const class TiXmlElement* root, const std::string& name);

    std::string m_path;
    int m_characterKind = CHARACTER_NONE;
    CMD3Part m_normalPart, m_handPart, m_flashPart, m_headPart, m_upperPart, m_lowerPart;
    std::vector<CMD3Animation> m_animations;
    int m_weaponTags = 0;
};
