/*
 * Keeps a tree of widgets whose drawing and clicks pass from parent to child and whose positions
 * are stored twice, relative and absolute. Offset derives the absolute pair from the parent's, and
 * UpdateDescendants then carries it down. AddChild sets the parent but computes no position, so an
 * adopted widget gets its absolute place at the next move.
 */
#include "render/GUIWidget.h"

CGUIWidget::CGUIWidget(const std::string& name) : m_name(name) {}

CGUIWidget::~CGUIWidget() = default;

int CGUIWidget::AddChild(CGUIWidget* widget)
{
    // Refusal comes before any change, so the caller keeps the widget as it was.
    if (widget == nullptr || m_children.count(widget->m_name) != 0)
        return -1;
    widget->m_parent = this;
    m_children[widget->m_name].reset(widget);
    return 0;
}

void CGUIWidget::HandleClick(float x, float y)
{
    if (!m_enabled)
        return;
    OnClick(x, y);
    for (auto& [name, child] : m_children)
        if (child->Contains(x, y))
            child->HandleClick(x, y);
}

void CGUIWidget::OnClick(float, float) {}

void CGUIWidget::Draw()
{
    if (!m_visible)
        return;
    DrawSelf();
    for (auto& [name, child] : m_children)
        child->Draw();
}

void CGUIWidget::DrawSelf() {}

void CGUIWidget::Move(float dx, float dy)
{
    Offset(dx, dy);
    UpdateDescendants();
}

void CGUIWidget::Offset(float dx, float dy)
{
    m_x += dx;
    m_y += dy;
    m_absX = m_parent ? m_parent->m_absX + m_x : m_x;
    m_absY = m_parent ? m_parent->m_absY + m_y : m_y;
}

void CGUIWidget::SetPosition(float x, float y)
{
    m_x = 0.0f;
    m_y = 0.0f;
    // From zero, so that the position is x itself, not x - m_x + m_x.
    Offset(x, y);
    UpdateDescendants();
}

void CGUIWidget::UpdateDescendants()
{
    for (auto& [name, child] : m_children) {
        // Each child is settled before its own children read it: a parent at 100, a child offset
        // of 20 and a grandchild offset of 5 give 120 and 125.
        child->m_absX = m_absX + child->m_x;
        child->m_absY = m_absY + child->m_y;
        child->UpdateDescendants();
    }
}

bool CGUIWidget::Contains(float x, float y) const
{
    return m_absX <= x && x <= m_absX + m_width && m_absY <= y && y <= m_absY + m_height;
}

CGUIWidget* CGUIWidget::FindChild(const std::string& name) const
{
    const auto it = m_children.find(name);
    return it == m_children.end() ? nullptr : it->second.get();
}
