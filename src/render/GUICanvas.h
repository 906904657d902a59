#pragma once

#include "render/GUIWidget.h"

// A 128 x 128 widget centred on the screen.
class CGUICanvas : public CGUIWidget
{
public:
    explicit CGUICanvas(const std::string& name);
};
