// Model definition files (".ozm"): the mesh they name and the bodies,
// geometries and joints they describe, with every console line.

#include "support/LoadingFixture.h"

#include "model/Model.h"
#include "model/ModelManager.h"
#include "model/Model_MD3.h"
#include "physics/PhysicsWorld.h"
#include "script/ScriptSystem.h"
#include "support/ScriptTest.h"

#include <cmath>
#include <limits>

namespace {

using test::Console;

// A two-part OBJ: "hull" (one triangle) and "fin" (one triangle).
const char* const kMesh = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n"
                          "g hull\nf 1/1/1 2/1/1 3/1/1\ng fin\nf 3/1/1 2/1/1 1/1/1\n";

// Each test writes a definition through Define and then inspects m_model together with the console
// lines that came back. Any expectation about the load itself, such as its result of 0, is made
// inside Define.
class ModelDefinitionTest : public ::testing::Test
{
protected:
    // Writes the definition (and the mesh) and loads it as a plain model; the console lines it printed.
    std::vector<std::string> Define(const std::string& xml)
    {
        // The files are written under data/ but the definition is loaded by its bare name. The
        // mesh is written on every call, so a definition can name mesh.obj without the test
        // preparing it.
        test::WriteFile("data/mesh.obj", kMesh);
        test::WriteFile("data/thing.ozm", xml);
        // A new model replaces the one of an earlier call, so pointers obtained from Body or the
        // getters do not survive a second Define.
        m_model = std::make_unique<CModel>();
        // The load is expected to return 0 even for files that are malformed or refused: such a
        // definition ends as an empty model, not as an error code.
        return Console([&] { EXPECT_EQ(0, m_model->Load("thing.ozm")); });
    }

    // Gives null for a name that is not there. The model keeps ownership of the body.
    const CModel_Body* Body(const std::string& name) const
    {
        const auto it = m_model->GetBodies().find(name);
        return it == m_model->GetBodies().end() ? nullptr : it->second.get();
    }

    // Declared before the model, so it is destroyed after it: the model is released while the
    // loading scope is still in place.
    test::CLoadingScope m_scope;
    std::unique_ptr<CModel> m_model;
};

// Compares whole lines, so a line with anything before or after the wanted text does not count.
bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(ModelDefinitionTest, ABoxBodyWithABoxGeometryAndAPosition)
{
    // On a box body, x, y and z are its size; the place comes from the position child. Different
    // numbers are used for the two so that a mix-up would show.
    const auto console = Define("<model file=\"mesh.obj\">"
                                "<box_body name=\"base\" mass=\"2.5\" x=\"1\" y=\"2\" z=\"3\">"
                                "<box_geom name=\"hull\" subgroup=\"hull\" size_x=\"1\" size_y=\"2\" size_z=\"3\"/>"
                                "<position x=\"0\" y=\"5\" z=\"0\"/>"
                                "</box_body></model>");
    EXPECT_EQ("Loading thing.ozm", console.front());
    EXPECT_TRUE(Has(console, "Setting position to 0, 5, 0"));
    EXPECT_EQ("mesh.obj", m_model->GetMeshFile());
    // Both groups of the mesh become parts, although the definition mentions only hull.
    ASSERT_EQ(2u, m_model->GetSubgroups().size());
    EXPECT_EQ("hull", m_model->GetSubgroups()[0]->m_name) << "parts keep the mesh's order";

    const CModel_Body* base = Body("base");
    ASSERT_NE(nullptr, base);
    EXPECT_EQ(BODY_BOX, base->m_kind);
    EXPECT_EQ(CVector3(0, 5, 0), base->m_position);
    EXPECT_EQ(CVector3(1, 2, 3), base->m_size);
    EXPECT_FLOAT_EQ(2.5f, base->m_mass);
    EXPECT_FALSE(base->m_root);
    ASSERT_EQ(1u, base->m_geoms.size());
    const CModel_Geom& hull = *base->m_geoms.at("hull");
    EXPECT_EQ(GEOM_BOX, hull.m_kind);
    EXPECT_EQ("hull", hull.m_subgroup);
    EXPECT_EQ(CVector3(1, 2, 3), hull.m_size);
    EXPECT_FLOAT_EQ(0.5f, hull.m_info->friction) << "geometries start with the default info";
    // A geometry nested in a body belongs to that body and must not show up in the model's own
    // list as well.
    EXPECT_TRUE(m_model->GetGeoms().empty());
}

TEST_F(ModelDefinitionTest, RootGeometriesAreUnknownFirstAndModelLevelAfter)
{
    const auto console = Define("<m file=\"mesh.obj\">"
                                "<sphere_geom name=\"ball\" subgroup=\"fin\" radius=\"0.5\"/>"
                                "<ccylinder_geom name=\"c\" subgroup=\"fin\"/>"
                                "<trimesh_geom name=\"skin\" subgroup=\"hull\"/>"
                                "<trimesh_geom name=\"ghost\" subgroup=\"nothing\"/>"
                                "</m>");
    // The definition is walked twice: the first pass reads bodies and joints and reports a
    // geometry at root level as unknown, the second reads those geometries. Both lines must be
    // found before their order is compared, since the end iterator would compare as later than any
    // line.
    const auto unknown = std::find(console.begin(), console.end(), "Unknown: sphere_geom");
    const auto found = std::find(console.begin(), console.end(), "Found sphere geom!");
    ASSERT_NE(console.end(), unknown);
    ASSERT_NE(console.end(), found);
    EXPECT_LT(unknown, found) << "reported in the first pass, read in the second";
    // One occurrence shows that the first pass only reports the element and does not read it.
    EXPECT_EQ(1, std::count(console.begin(), console.end(), "Found sphere geom!"));
    EXPECT_TRUE(Has(console, "Unknown: ccylinder_geom"));
    EXPECT_TRUE(Has(console, "ERROR: Unable to find subgroup nothing"));

    const auto& geoms = m_model->GetGeoms();
    // Four elements were given: the capped cylinder is not supported at this level and the ghost
    // names a subgroup the mesh lacks, so two remain.
    ASSERT_EQ(2u, geoms.size()) << "ball and skin; the cylinder makes nothing";
    EXPECT_FLOAT_EQ(0.5f, geoms.at("ball")->m_size.x);
    const CModel_Geom& skin = *geoms.at("skin");
    const CModel_Subgroup* hull = m_model->FindSubgroup("hull");
    EXPECT_EQ(GEOM_TRIMESH, skin.m_kind);
    // The geometry points into the subgroup's vectors. It stays valid only while the model lives
    // and those vectors are not resized.
    EXPECT_EQ(hull->m_vertices.data(), skin.m_vertices) << "the mesh's own arrays, not a copy";
    EXPECT_EQ(hull->m_indices.data(), skin.m_indices);
    EXPECT_EQ(3, skin.m_indexCount);
}

TEST_F(ModelDefinitionTest, ACommentAsFirstChildHidesWhatFollowsIt)
{
    // Three places are tried. A comment opens the root, a comment opens the first body, and in the
    // second body the comment stands between the geometry and the position, where it must hide
    // nothing.
    const auto console = Define("<m file=\"mesh.obj\"><!-- bodies -->"
                                "<box_body name=\"hidden\"><!-- x --><box_geom name=\"g\" subgroup=\"hull\"/>"
                                "<position y=\"9\"/></box_body>"
                                "<box_body name=\"shown\"><box_geom name=\"g\" subgroup=\"hull\"/><!-- x -->"
                                "<position y=\"9\"/></box_body>"
                                "<hinge name=\"j\" body1=\"hidden\"/>"
                                "<sphere_geom name=\"s\" subgroup=\"hull\"/></m>");
    // The body itself exists, because the pass over bodies is not stopped by the root's comment;
    // only its own children are lost, so the position keeps its zero default.
    EXPECT_TRUE(Body("hidden")->m_geoms.empty());
    EXPECT_EQ(CVector3(0, 0, 0), Body("hidden")->m_position);
    EXPECT_EQ(1u, Body("shown")->m_geoms.size());
    EXPECT_EQ(CVector3(0, 9, 0), Body("shown")->m_position);
    EXPECT_EQ(1u, m_model->GetJoints().size()) << "the root's comment hides only the model-level geometries";
    EXPECT_TRUE(m_model->GetGeoms().empty());
    EXPECT_FALSE(Has(console, "Found sphere geom!"));
}

TEST_F(ModelDefinitionTest, JointsReadAxesAnchorsAndStops)
{
    const float inf = std::numeric_limits<float>::infinity();
    // The knee covers the stop and axis cases at once: an axis without a number, a valid one, one
    // out of range, a stop with only a low limit, one whose high limit is a word, and one for an
    // axis that does not exist.
    const auto console = Define("<m file=\"mesh.obj\">"
                                "<hinge name=\"knee\" body1=\"a\" body2=\"b\">"
                                "<anchor x=\"1\" y=\"2\" z=\"3\"/><axis x=\"0\" y=\"1\" z=\"0\"/>"
                                "<axis num=\"2\" z=\"1\"/><axis num=\"3\" x=\"5\"/>"
                                "<stop axis=\"1\" lostop=\"-0.5\"/><stop axis=\"0\" histop=\"high\" lostop=\"-1\"/>"
                                "<stop axis=\"7\" histop=\"1\"/></hinge>"
                                "<amotor name=\"neck\" body2=\"b\"><anchor x=\"4\"/></amotor>"
                                "<hinge2 name=\"wheel\"/>"
                                "<hinge body1=\"a\"/>"
                                "</m>");
    const CModel_Joint& knee = *m_model->GetJoints().at("knee");
    EXPECT_EQ(JOINT_HINGE, knee.m_kind);
    EXPECT_EQ("a", knee.m_body1);
    EXPECT_EQ(CVector3(1, 2, 3), knee.m_anchor);
    EXPECT_EQ(CVector3(0, 1, 0), knee.m_axes[0]) << "an axis without num is axis 0";
    EXPECT_EQ(CVector3(0, 0, 1), knee.m_axes[2]);
    // Axis numbers run from 0 to 2, so num 3 is warned about and its vector goes nowhere.
    EXPECT_TRUE(Has(console, "WARNING: Invalid axis number! Must be 0, 1, or 2!"));
    // A limit that is left out stays infinite, which means free movement in that direction; the
    // low limit given beside it is still read.
    EXPECT_EQ(inf, knee.m_hiStop[1]);
    EXPECT_FLOAT_EQ(-0.5f, knee.m_loStop[1]);
    EXPECT_EQ(inf, knee.m_hiStop[0]) << "a stop that is not a number is no stop";
    EXPECT_FLOAT_EQ(-1.0f, knee.m_loStop[0]);
    // No stop names axis 2, so it keeps the unlimited default.
    EXPECT_EQ(-inf, knee.m_loStop[2]);

    const CModel_Joint& neck = *m_model->GetJoints().at("neck");
    EXPECT_EQ(JOINT_AMOTOR, neck.m_kind);
    // The definition does give this motor an anchor with x = 4, and it has to be ignored.
    EXPECT_EQ(CVector3(0, 0, 0), neck.m_anchor) << "angular motors have no anchor";
    EXPECT_EQ("", neck.m_body1);
    EXPECT_TRUE(Has(console, "WARNING: hinge2 not connected to any bodies!"));
    EXPECT_EQ(1u, m_model->GetJoints().count("wheel")) << "kept all the same";
    EXPECT_TRUE(Has(console, "WARNING: hinge requires a unique name! Ignoring joint!"));
    // Lines are compared whole, so the hinge2 warning above does not match here. The nameless
    // hinge is dropped for its missing name without a second complaint, and the knee has both
    // bodies.
    EXPECT_FALSE(Has(console, "WARNING: hinge not connected to any bodies!"));
}

TEST_F(ModelDefinitionTest, NamesAreRequiredAndTheFirstOfANameWins)
{
    // Two kinds of name clash are tried: two bodies called twin in the model, and two geometries
    // called g inside one body. In both the first one stays and the later one is dropped, whatever
    // its kind.
    const auto console = Define("<m file=\"mesh.obj\">"
                                "<sphere_body name=\"twin\" radius=\"2\" mass=\"heavy\" root=\"1\">"
                                "<sphere_geom name=\"g\" subgroup=\"hull\"/><box_geom name=\"g\" subgroup=\"fin\"/>"
                                "<box_geom name=\"nameless\"/></sphere_body>"
                                "<box_body name=\"twin\"><position x=\"7\"/></box_body>"
                                "<cylinder_body name=\"pipe\" radius=\"0.5\" length=\"3\" direction=\"2\"/>"
                                "<box_body x=\"1\"/><banana/></m>");
    const CModel_Body& twin = *Body("twin");
    EXPECT_EQ(BODY_SPHERE, twin.m_kind);
    EXPECT_EQ(0.0f, twin.m_mass) << "a mass that is not a number is 0";
    EXPECT_TRUE(twin.m_root);
    // A sphere keeps its radius in the x component and leaves the other two at 0; the cylinder
    // below keeps radius in x and length in y.
    EXPECT_EQ(CVector3(2, 0, 0), twin.m_size);
    EXPECT_EQ(GEOM_SPHERE, twin.m_geoms.at("g")->m_kind);
    EXPECT_TRUE(Has(console, "UNABLE TO ADD GEOM!"));
    // This geometry has a name but no subgroup, which is required too.
    EXPECT_TRUE(Has(console, "box_geom missing required attribute! Ignoring."));
    EXPECT_FALSE(Has(console, "Setting position to 7, 0, 0")) << "the second twin is not read";
    const CModel_Body& pipe = *Body("pipe");
    EXPECT_EQ(BODY_CYLINDER, pipe.m_kind);
    EXPECT_EQ(CVector3(0.5f, 3, 0), pipe.m_size);
    EXPECT_EQ(2, pipe.m_direction);
    EXPECT_TRUE(Has(console, "WARNING: box_body requires a unique name! Ignoring body!"));
    EXPECT_TRUE(Has(console, "Unknown: banana"));
}

TEST_F(ModelDefinitionTest, BrokenDefinitionsGiveEmptyModels)
{
    // The rows range from text that is not XML to valid XML that leads nowhere: no file attribute,
    // an empty one, a mesh of an unknown type. In the last row the numbers overflow a float, and
    // loading must simply get through.
    const struct
    {
        const char* xml;
        const char* line; // a console line expected, or null
    } cases[] = {
        {"<m file=\"mesh.obj\"><box_body name=\"a\">", "Unable to parse thing.ozm! Make sure it is valid XML!"},
        {"not xml at all <<<", "Unable to parse thing.ozm! Make sure it is valid XML!"},
        {"", nullptr},
        {"<!-- only a comment -->", nullptr},
        {"<m><box_body name=\"a\"/></m>", nullptr},
        {"<m file=\"mesh.unknown\"><trimesh_geom name=\"t\" subgroup=\"hull\"/></m>",
         "ERROR: Unable to find subgroup hull"},
        {"<m file=\"\"/>", nullptr},
        {"<m file=\"mesh.obj\"><box_body name=\"a\" x=\"1e999\" mass=\"-1e999\"/></m>", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        const auto console = Define(c.xml);
        // A null line means that no particular message is expected, not that the console must stay
        // silent.
        if (c.line) {
            EXPECT_TRUE(Has(console, c.line));
        }
        // The overflow row is the exception: its mesh and XML are good, so its body is kept and
        // the check for no bodies does not apply.
        if (std::string(c.xml).find("1e999") == std::string::npos) {
            EXPECT_TRUE(m_model->GetBodies().empty());
        }
        EXPECT_TRUE(m_model->GetGeoms().empty());
    }
}

TEST_F(ModelDefinitionTest, DeeplyNestedFilesAreRefusedBeforeParsing)
{
    // None of these elements is closed, so a parser would reject the text as invalid XML. Getting
    // the depth message instead shows that the count runs first, before TinyXML can recurse once
    // per level.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    const auto console = Define(deep);
    EXPECT_TRUE(Has(console, "thing.ozm: elements nested deeper than 256; refused"));

    // Markup that once hid the rest of the file from the count: a quote where TinyXML reads none.
    std::string nested;
    for (int i = 0; i < 60000; ++i)
        nested += "<a>";
    // Each start leaves a quote or a special tag that a simple scan could take for the opening of
    // a long quoted text. If it did, it would skip the 60000 elements that follow and let them
    // through to the parser.
    const char* const hiding[] = {
        "<!DOCTYPE m \"",         "<?pi '",           "<?xml version=\"1.0\" odd=\"", "<![CDATA[ \" ]]>",
        "<m v='\"'><!-- ' -->", "<?xml version='1.0' ?><!x '>",
    };
    for (const char* start : hiding) {
        SCOPED_TRACE(start);
        EXPECT_TRUE(Has(Define(start + nested), "thing.ozm: elements nested deeper than 256; refused"));
    }
    std::string foreign; // TinyXML takes names that start with any byte from 127 up
    for (int i = 0; i < 60000; ++i)
        foreign += "<\xc3\xa9>";
    EXPECT_TRUE(Has(Define(foreign), "thing.ozm: elements nested deeper than 256; refused"));

    // Depth is counted by tags only: attributes holding ">", comments and empty elements do not nest.
    std::string fine = "<m file=\"mesh.obj\"><!-- <<<< -->";
    // With 300 siblings, any that was counted as nested would carry the total over the limit of
    // 256. The ">" in the value must not end the tag early, or the closing "/>" would be missed.
    for (int i = 0; i < 300; ++i)
        fine += "<x v=\"a>b\"/>";
    fine += "<box_body name=\"a\"/></m>";
    Define(fine);
    // The body is the last child, so finding it shows that the whole file was parsed.
    EXPECT_EQ(1u, m_model->GetBodies().size());
}

// These tests go through the CModelManager singleton and not through a model of their own. The
// manager owns what it returns, so the tests hold plain pointers.
class ModelManagerTest : public ::testing::Test
{
protected:
    test::CLoadingScope m_scope;
};

TEST_F(ModelManagerTest, FindOrLoadByExactNameWithTheLogLines)
{
    test::WriteFile("data/mesh.obj", kMesh);
    // The two definitions have the same content, so nothing but the name can make the manager
    // treat them as different models.
    test::WriteFile("data/thing.ozm", "<m file=\"mesh.obj\"/>");
    test::WriteFile("data/THING.ozm", "<m file=\"mesh.obj\"/>");
    CModelManager& manager = CModelManager::Get();
    CModel* first = nullptr;
    Console([&] { first = manager.LoadModel("thing.ozm"); });
    ASSERT_NE(nullptr, first);
    EXPECT_EQ("thing.ozm", first->GetName());
    EXPECT_EQ(first, manager.LoadModel("thing.ozm"));
    CModel* other = nullptr;
    Console([&] { other = manager.LoadModel("THING.ozm"); });
    EXPECT_NE(first, other) << "names differ in letter case";

    const std::string log = m_scope.LogBody();
    EXPECT_TRUE(test::InOrder(log, {"Loading model thing.ozm", "Model successfully loaded", "Loading model THING.ozm"}));
    // The first and the last occurrence coincide only if the line is there once, so the second
    // request was answered without loading. The upper-case name does not match this search.
    EXPECT_EQ(log.find("Loading model thing.ozm"), log.rfind("Loading model thing.ozm")) << "logged once";

    // A missing definition still makes a model; a mesh that cannot be read does not.
    CModel* missing = nullptr;
    Console([&] { missing = manager.LoadModel("missing.ozm"); });
    ASSERT_NE(nullptr, missing);
    EXPECT_TRUE(missing->GetSubgroups().empty());
    // The definition can be read here; it is the mesh it names that is absent. That makes the load
    // fail and the manager return null, unlike the missing definition above.
    test::WriteFile("data/broken.ozm", "<m file=\"nowhere.obj\"/>");
    Console([&] { EXPECT_EQ(nullptr, manager.LoadModel("broken.ozm")); });
    EXPECT_TRUE(test::InOrder(m_scope.LogBody(), {"Loading model broken.ozm", "Unable to load model!"}));
    EXPECT_EQ(nullptr, manager.FindResource("broken.ozm")) << "a failure is not remembered";
}

TEST_F(ModelManagerTest, TheScriptFunctionAnswersWhetherAModelExists)
{
    // The script system is started before the manager's Init, and the function is called from Lua
    // only after both.
    ASSERT_EQ(0, CScriptSystem::Get().Init());
    CModelManager::Get().Init();
    test::WriteFile("data/mesh.obj", kMesh);
    test::WriteFile("data/good.ozm", "<m file=\"mesh.obj\"/>");
    test::WriteFile("data/bad.ozm", "<m file=\"gone.obj\"/>");
    std::vector<std::string> console = Console([] {
        // A good model, one whose mesh is missing and an argument that is no name at all: the
        // script gets true or false and no Lua error.
        EXPECT_EQ("true", test::EvalLua("LoadModel('good.ozm')"));
        EXPECT_EQ("false", test::EvalLua("LoadModel('bad.ozm')"));
        EXPECT_EQ("false", test::EvalLua("LoadModel({})"));
    });
    // The line is printed for each of the three calls, including the one whose argument is a
    // table.
    EXPECT_EQ(3, std::count(console.begin(), console.end(), "Loading model!"));
    EXPECT_EQ("last", test::RunLua("LoadModel('good.ozm', 'last')")) << "the last argument is the error value";
    // The test started this singleton itself, so it also stops it and leaves no running script
    // system behind.
    CScriptSystem::Get().Shutdown();
}

TEST_F(ModelManagerTest, CharacterFilesMakeCharacterModelsWhateverTheCase)
{
    test::WriteFile("data/a.oz3", "<character/>");
    test::WriteFile("data/b.OZ3", "<character/>");
    // The extension is taken from the first dot on, so this name does not end in .oz3 as far as
    // the manager is concerned and gives a plain model.
    test::WriteFile("data/c.ozm.oz3", "<character/>");
    test::WriteFile("data/d.Oz3", "<character name=\"x\" type=\"robot\"/>");
    CModelManager& manager = CModelManager::Get();
    Console([&] {
        EXPECT_NE(nullptr, dynamic_cast<CModel_MD3*>(manager.LoadModel("a.oz3")));
        EXPECT_NE(nullptr, dynamic_cast<CModel_MD3*>(manager.LoadModel("b.OZ3")));
        EXPECT_EQ(nullptr, dynamic_cast<CModel_MD3*>(manager.LoadModel("c.ozm.oz3"))) << "the first dot decides";
        auto* odd = dynamic_cast<CModel_MD3*>(manager.LoadModel("d.Oz3"));
        ASSERT_NE(nullptr, odd);
        // The file still makes a character model; only its kind says that no character was loaded.
        EXPECT_EQ(CModel_MD3::CHARACTER_NONE, odd->GetCharacterKind()) << "an unknown type loads nothing";
    });
}

} // namespace
