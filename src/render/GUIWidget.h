#pragma once

#include <map>
#include <memory>
#include <string>

// A node of the on-screen widget tree. Each widget owns its children, kept by
// name and visited in byte-wise name order. Positions are pixels from the
// top-left corner, y downwards.
class CGUIWidget
{
public:
    explicit CGUIWidget(const std::string& name);
    // Deletes every child.
    virtual ~CGUIWidget();
    CGUIWidget(const CGUIWidget&) = delete;
    CGUIWidget& operator=(const CGUIWidget&) = delete;

    // Adopts widget under its name; 0, or -1 when widget is null or the name is taken
    // (the caller then still owns it).
    virtual int AddChild(CGUIWidget* widget);
    // When enabled: OnClick here, then HandleClick on every child containing (x, y).
    virtual void HandleClick(float x, float y);
    // Reacts to a click; widgets here ignore them.
    virtual void OnClick(float x, float y);
    // When visible: DrawSelf, then every child.
    virtual void Draw();
    virtual void DrawSelf();
    // Offsets this widget and carries every descendant along.
    virtual void Move(float dx, float dy);
    // Changes the relative position by (dx, dy) and recomputes the absolute one.
    virtual void Offset(float dx, float dy);
    // Puts this widget at (x, y) relative to its parent, exactly, and carries every descendant along.
    void SetPosition(float x, float y);

    // True when (x, y) lies inside the rectangle, edges included.
    bool Contains(float x, float y) const;
    // The child of that name, or null; owned by this widget.
    CGUIWidget* FindChild(const std::string& name) const;

    const std::string& GetName() const { return m_name; }
    CGUIWidget* GetParent() const { return m_parent; }

    float m_x = 0.0f, m_y = 0.0f;
    float m_absX = 0.0f, m_absY = 0.0f;
    float m_width = 64.0f, m_height = 64.0f;
    bool m_visible = true;
    bool m_enabled = true;

protected:
    // Recomputes the absolute position of every descendant from its parent's.
    void UpdateDescendants();

    std::string m_name;
    CGUIWidget* m_parent = nullptr;
    std::map<std::string, std::unique_ptr<CGUIWidget>> m_children;
};
