#include "engine/input/Cursor.h"

namespace Engine
{
    Cursor::Cursor() = default;

    Cursor::~Cursor() = default;

    bool Cursor::Init()
    {
        return true;
    }

    void Cursor::SetPosition(const cml::vector2f& newPosition)
    {
        delta = cml::vector2f(newPosition.x() - position.x(), newPosition.y() - position.y());
        position = newPosition;
    }
}
