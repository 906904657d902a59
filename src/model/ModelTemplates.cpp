/*
 * Moves geometries into a body's name-keyed map and starts every joint with no stop on any axis.
 */
#include "model/ModelTemplates.h"

#include <limits>

int CModel_Body::AddGeom(std::unique_ptr<CModel_Geom>& geom)
{
    return AddNamed(m_geoms, geom);
}

CModel_Joint::CModel_Joint()
{
    for (int i = 0; i < 3; ++i) {
        m_hiStop[i] = std::numeric_limits<float>::infinity();
        m_loStop[i] = -std::numeric_limits<float>::infinity();
    }
}
