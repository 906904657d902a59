/*
 * Turns a model definition into XML text, streamed in one pass: bodies with their own geometries
 * inside them, then the model-level geometries, then the hinges that name the bodies. The same
 * geometry writer serves both levels and differs only in its indent. Numbers pass through
 * FormatNumber, so they are rounded just as in the OBJ files.
 */
#include "ModelDefinition.h"

#include "ObjWriter.h"

#include <sstream>

namespace demo {

namespace {

// The leading space lets calls be chained straight after an element's name or after one another.
std::string Attribute(const char* name, const std::string& value)
{
    return std::string(" ") + name + "=\"" + value + "\"";
}

std::string Attribute(const char* name, double value)
{
    return Attribute(name, FormatNumber(value));
}

std::string Coordinates(const CVector3& v)
{
    return Attribute("x", v.x) + Attribute("y", v.y) + Attribute("z", v.z);
}

void WriteGeom(std::ostream& out, const SGeomDefinition& geom, const std::string& indent)
{
    const std::string names = Attribute("name", geom.name) + Attribute("subgroup", geom.subgroup);
    switch (geom.kind) {
    case SGeomDefinition::SPHERE:
        out << indent << "<sphere_geom" << names << Attribute("radius", geom.size.x) << "/>\n";
        break;
    case SGeomDefinition::BOX:
        out << indent << "<box_geom" << names << Attribute("size_x", geom.size.x) << Attribute("size_y", geom.size.y)
            << Attribute("size_z", geom.size.z) << "/>\n";
        break;
    // A mesh geometry ignores size; subgroup alone says which part's triangles it uses.
    case SGeomDefinition::MESH:
        out << indent << "<trimesh_geom" << names << "/>\n";
        break;
    }
}

void WriteBody(std::ostream& out, const SBodyDefinition& body)
{
    out << "  ";
    if (body.kind == SBodyDefinition::SPHERE)
        out << "<sphere_body" << Attribute("name", body.name) << Attribute("mass", body.mass)
            << Attribute("radius", body.size.x);
    else
        out << "<box_body" << Attribute("name", body.name) << Attribute("mass", body.mass)
            << Attribute("x", body.size.x) << Attribute("y", body.size.y) << Attribute("z", body.size.z);
    // Only a root body carries the attribute. The literal "1" takes the string overload, as a
    // pointer does not convert to double.
    if (body.root)
        out << Attribute("root", "1");
    out << ">\n";
    // The engine reads a body's children only when the first of them is an element: no comments here.
    for (const SGeomDefinition& geom : body.geoms)
        WriteGeom(out, geom, "    ");
    // Written for every body, so one without geometries still has an element as its first child.
    out << "    <position" << Coordinates(body.position) << "/>\n";
    out << (body.kind == SBodyDefinition::SPHERE ? "  </sphere_body>\n" : "  </box_body>\n");
}

void WriteHinge(std::ostream& out, const SHingeDefinition& hinge)
{
    // Chosen once, so that the opening and closing tags agree.
    const char* const element = hinge.axis2 ? "hinge2" : "hinge";
    out << "  <" << element << Attribute("name", hinge.name) << Attribute("body1", hinge.body1)
        << Attribute("body2", hinge.body2) << ">\n";
    out << "    <anchor" << Coordinates(hinge.anchor) << "/>\n";
    out << "    <axis num=\"0\"" << Coordinates(hinge.axis) << "/>\n";
    if (hinge.axis2)
        out << "    <axis num=\"1\"" << Coordinates(*hinge.axis2) << "/>\n";
    // Both limits share one element. The tests ask whether a limit is set, not whether it is
    // nonzero: loStop 0 with hiStop 0.5 gives histop="0.5" lostop="0", and with neither set no
    // element is written.
    if (hinge.loStop || hinge.hiStop) {
        out << "    <stop axis=\"0\"";
        if (hinge.hiStop)
            out << Attribute("histop", *hinge.hiStop);
        if (hinge.loStop)
            out << Attribute("lostop", *hinge.loStop);
        out << "/>\n";
    }
    out << "  </" << element << ">\n";
}

} // namespace

std::string DefinitionXml(const SModelDefinition& definition)
{
    std::ostringstream out;
    out << "<?xml version=\"1.0\"?>\n";
    if (!definition.comment.empty())
        out << "<!-- " << definition.comment << " -->\n";
    out << "<model" << Attribute("file", definition.meshFile) << ">\n";
    for (const SBodyDefinition& body : definition.bodies)
        WriteBody(out, body);
    for (const SGeomDefinition& geom : definition.geoms)
        WriteGeom(out, geom, "  ");
    for (const SHingeDefinition& hinge : definition.hinges)
        WriteHinge(out, hinge);
    out << "</model>\n";
    return out.str();
}

} // namespace demo
