/*
 * Draws one mesh part with fixed-function OpenGL from arrays in client memory; PushPose saves the
 * matrix that Draw restores at its end.
 */
#include "model/ModelSubgroup.h"

#include "render/Material.h"

#include <GL/gl.h>

void PushPose(const CVector3& position, const CQuaternion& rotation)
{
    CVector3 axis;
    float angle = 0.0f;
    rotation.ToAxisAngle(axis, angle);
    glPushMatrix();
    // OpenGL applies the last call first: vertices turn about the model's origin, then move to
    // position.
    glTranslatef(position.x, position.y, position.z);
    glRotatef(angle * kRadiansToDegrees, axis.x, axis.y, axis.z);
}

void CModel_Subgroup::Draw(const CVector3& position, const CQuaternion& rotation)
{
    PushPose(position, rotation);
    BindMaterial(m_material);
    glVertexPointer(3, GL_FLOAT, 0, m_vertices.data());
    glTexCoordPointer(2, GL_FLOAT, 0, m_texCoords.data());
    glNormalPointer(GL_FLOAT, 0, m_normals.data());
    glDrawElements(GL_TRIANGLES, m_indexCount, GL_UNSIGNED_INT, m_indices.data());
    glPopMatrix();
}
