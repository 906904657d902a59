// Reading a model definition file (".ozm"): the XML that names a model's mesh
// and describes its bodies, geometries and joints. Messages go to the console.

#include "model/Model.h"

#include "model/XmlFile.h"
#include "physics/PhysicsWorld.h"

#include <tinyxml.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>

namespace {

// The attribute's leading decimal number, 0 when absent or not a number.
double Decimal(const TiXmlElement* element, const char* name)
{
    const char* text = element->Attribute(name);
    return text ? std::atof(text) : 0.0;
}

// Conversion stops at the first character that is not a digit, so "2.7" gives 2, and a word such
// as "true" gives 0, the same as an absent attribute.
int Integer(const TiXmlElement* element, const char* name)
{
    const char* text = element->Attribute(name);
    return text ? std::atoi(text) : 0;
}

// A stop value: the whole text must be a number, else the given default (an infinity).
float Stop(const TiXmlElement* element, const char* name, float fallback)
{
    const char* text = element->Attribute(name);
    if (text == nullptr)
        return fallback;
    double value = 0;
    int used = 0;
    // %n stores how many characters were consumed and does not count towards sscanf's result, so
    // one converted number returns 1.
    if (std::sscanf(text, "%lf%n", &value, &used) != 1)
        return fallback;
    // Trailing white space is accepted, other leftovers are not: "45 " stops at used = 2 and gives
    // 45, while "45deg" leaves "deg" and gives the fallback.
    for (const char* rest = text + used; *rest; ++rest)
        if (!std::isspace(static_cast<unsigned char>(*rest)))
            return fallback;
    return float(value);
}

// The attribute names are parameters because box bodies spell them x, y, z and box geometries
// size_x, size_y, size_z. An absent one becomes 0.
CVector3 XYZ(const TiXmlElement* element, const char* x, const char* y, const char* z)
{
    return {float(Decimal(element, x)), float(Decimal(element, y)), float(Decimal(element, z))};
}

// The children that the readers see: none at all unless the first child node is an element.
template <class F>
void ForEachChild(const TiXmlElement* parent, F visit)
{
    // This looks at nodes, not elements, so a comment or text ahead of the first element hides all
    // the children. Once past it, NextSiblingElement steps over such nodes.
    const TiXmlNode* first = parent->FirstChild();
    if (first == nullptr || first->ToElement() == nullptr)
        return;
    for (const TiXmlElement* child = first->ToElement(); child; child = child->NextSiblingElement())
        visit(child);
}

bool Is(const TiXmlElement* element, const char* name)
{
    return std::strcmp(element->Value(), name) == 0;
}

} // namespace

// Returns -1 when the XML cannot be loaded or the root names no mesh file. Bodies, joints and
// geometries that are skipped later do not change the result.
int CModel::LoadDefinition(const std::string& fileName)
{
    std::cout << "Loading " << fileName << '\n';
    TiXmlDocument document;
    if (LoadXmlFile(fileName, document) != 0)
        return -1;
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr) {
        std::cout << "Something bad happened!" << '\n';
        return 0;
    }
    const char* meshFile = root->Attribute("file");
    if (meshFile == nullptr)
        return -1;
    m_meshFile = meshFile;
    // Before any template: mesh geometries look their parts up.
    LoadMesh(m_meshFile);

    // Unlike ForEachChild, this walk steps over leading comments and text, so they do not hide
    // bodies or joints.
    for (const TiXmlElement* element = root->FirstChildElement(); element; element = element->NextSiblingElement()) {
        const std::string kind = element->Value();
        if (kind == "sphere_body" || kind == "box_body" || kind == "cylinder_body") {
            const char* name = element->Attribute("name");
            if (name == nullptr) {
                std::cout << "WARNING: " << kind << " requires a unique name! Ignoring body!" << '\n';
                continue;
            }
            auto body = std::make_unique<CModel_Body>();
            body->m_name = name;
            body->m_mass = float(Decimal(element, "mass"));
            // Any non-zero integer marks the body as root; "true" reads as 0 and does not.
            body->m_root = Integer(element, "root") != 0;
            if (kind == "sphere_body") {
                body->m_kind = BODY_SPHERE;
                body->m_size = CVector3(float(Decimal(element, "radius")), 0, 0);
            } else if (kind == "box_body") {
                body->m_kind = BODY_BOX;
                body->m_size = XYZ(element, "x", "y", "z");
            } else {
                body->m_kind = BODY_CYLINDER;
                // What m_size holds depends on m_kind: a cylinder with radius 2 and length 5 is
                // stored as (2, 5, 0), a sphere uses the first component alone, and a box uses all
                // three.
                body->m_size = CVector3(float(Decimal(element, "radius")), float(Decimal(element, "length")), 0);
                body->m_direction = Integer(element, "direction");
            }
            // The raw pointer is taken first because AddBody receives the unique_ptr itself and
            // may empty it. It is used only after AddBody has returned 0; a refused body's
            // children are not read.
            CModel_Body* added = body.get();
            if (AddBody(body) != 0)
                continue;
            ReadGeoms(element, added);
            ReadPosition(element, added);
        } else if (kind == "hinge" || kind == "hinge2" || kind == "amotor") {
            const char* name = element->Attribute("name");
            if (name == nullptr) {
                std::cout << "WARNING: " << kind << " requires a unique name! Ignoring joint!" << '\n';
                continue;
            }
            const char* body1 = element->Attribute("body1");
            const char* body2 = element->Attribute("body2");
            // This is only a warning: the joint is still built. A missing end is stored as an
            // empty name.
            if (body1 == nullptr && body2 == nullptr)
                std::cout << "WARNING: " << kind << " not connected to any bodies!" << '\n';
            auto joint = std::make_unique<CModel_Joint>();
            joint->m_name = name;
            joint->m_kind = kind == "hinge" ? JOINT_HINGE : kind == "hinge2" ? JOINT_HINGE2 : JOINT_AMOTOR;
            joint->m_body1 = body1 ? body1 : "";
            joint->m_body2 = body2 ? body2 : "";
            // An amotor's anchor is not read, so m_anchor keeps the value the joint was
            // constructed with.
            if (kind != "amotor")
                ReadAnchor(element, joint.get());
            ReadAxes(element, joint.get());
            ReadStops(element, joint.get());
            AddJoint(joint);
        } else {
            std::cout << "Unknown: " << kind << '\n';
        }
    }
    // With a null body, ReadGeoms gives the geometries directly under the root to the model
    // itself. The loop above has no branch for them and merely logs their kinds as unknown.
    ReadGeoms(root, nullptr);
    return 0;
}

int CModel::ReadGeoms(const TiXmlElement* parent, CModel_Body* body)
{
    ForEachChild(parent, [&](const TiXmlElement* element) {
        const std::string kind = element->Value();
        // Other kinds are passed over silently, since a body's children also include its position
        // and the root's include bodies and joints.
        if (kind != "sphere_geom" && kind != "box_geom" && kind != "trimesh_geom")
            return;
        if (kind == "sphere_geom")
            std::cout << "Found sphere geom!" << '\n';
        const char* name = element->Attribute("name");
        const char* subgroup = element->Attribute("subgroup");
        // The subgroup is required for spheres and boxes too, although only a trimesh looks it up.
        if (name == nullptr || subgroup == nullptr) {
            std::cout << kind << " missing required attribute! Ignoring." << '\n';
            return;
        }
        auto geom = std::make_unique<CModel_Geom>();
        geom->m_name = name;
        geom->m_subgroup = subgroup;
        if (kind == "sphere_geom") {
            geom->m_kind = GEOM_SPHERE;
            geom->m_size = CVector3(float(Decimal(element, "radius")), 0, 0);
        } else if (kind == "box_geom") {
            geom->m_kind = GEOM_BOX;
            geom->m_size = XYZ(element, "size_x", "size_y", "size_z");
        } else {
            const CModel_Subgroup* part = FindSubgroup(subgroup);
            if (part == nullptr) {
                std::cout << "ERROR: Unable to find subgroup " << subgroup << '\n';
                // This leaves the lambda, not ReadGeoms, so the geometries that follow are still
                // read.
                return;
            }
            geom->m_kind = GEOM_TRIMESH;
            geom->m_subgroup = part->m_name;
            geom->m_vertexCount = part->m_vertexCount;
            geom->m_indexCount = part->m_indexCount;
            // The geometry borrows these arrays from the subgroup instead of copying them. The
            // subgroup's vectors must therefore outlive it and must not be resized or reassigned
            // while it is in use.
            geom->m_vertices = part->m_vertices.data();
            geom->m_normals = part->m_normals.data();
            geom->m_indices = part->m_indices.data();
        }
        const int added = body ? body->AddGeom(geom) : AddGeom(geom);
        if (added != 0)
            std::cout << "UNABLE TO ADD GEOM!" << '\n';
    });
    return 0;
}

// If there are several position elements the last one wins; with none, m_position is left as it
// was. A missing coordinate counts as 0.
int CModel::ReadPosition(const TiXmlElement* element, CModel_Body* body)
{
    ForEachChild(element, [&](const TiXmlElement* child) {
        if (!Is(child, "position"))
            return;
        const double x = Decimal(child, "x"), y = Decimal(child, "y"), z = Decimal(child, "z");
        std::cout << "Setting position to " << x << ", " << y << ", " << z << '\n';
        body->m_position = CVector3(float(x), float(y), float(z));
    });
    return 0;
}

int CModel::ReadAxes(const TiXmlElement* element, CModel_Joint* joint)
{
    ForEachChild(element, [&](const TiXmlElement* child) {
        if (!Is(child, "axis"))
            return;
        // An absent or non-numeric num reads as 0, so such an element sets the first axis.
        const int num = Integer(child, "num");
        // The check keeps num a valid index for m_axes. A rejected axis is skipped and the rest
        // are still read.
        if (num < 0 || num > 2) {
            std::cout << "WARNING: Invalid axis number! Must be 0, 1, or 2!" << '\n';
            return;
        }
        joint->m_axes[num] = XYZ(child, "x", "y", "z");
    });
    return 0;
}

int CModel::ReadAnchor(const TiXmlElement* element, CModel_Joint* joint)
{
    ForEachChild(element, [&](const TiXmlElement* child) {
        // A later anchor replaces an earlier one; without any, m_anchor is untouched.
        if (Is(child, "anchor"))
            joint->m_anchor = XYZ(child, "x", "y", "z");
    });
    return 0;
}

int CModel::ReadStops(const TiXmlElement* element, CModel_Joint* joint)
{
    ForEachChild(element, [&](const TiXmlElement* child) {
        if (!Is(child, "stop"))
            return;
        const int axis = Integer(child, "axis");
        // An out-of-range axis is dropped without a message, while an absent one reads as 0 and is
        // accepted.
        if (axis < 0 || axis > 2)
            return;
        // Both limits are written for each accepted stop: axis 1 with only a lostop of -0.5 gets
        // -0.5 below and +infinity above. Two elements for the same axis do not combine, because
        // the second overwrites both limits. An axis without a stop element keeps the joint's
        // initial limits.
        joint->m_hiStop[axis] = Stop(child, "histop", std::numeric_limits<float>::infinity());
        joint->m_loStop[axis] = Stop(child, "lostop", -std::numeric_limits<float>::infinity());
    });
    return 0;
}
