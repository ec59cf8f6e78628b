#pragma once

#include "engine/engine/enums/InputEnums.h"
#include "engine/engine/math/Vector.h"

namespace Engine
{
    class Cursor;
    class ProcessedList;

    // What the cursor tells the GUI before its own signals: the GUI system implements it and the
    // engine registers its GUI systems with the cursor, so that input needs nothing of the GUI.
    class ICursorReceiver
    {
    public:
        virtual void CursorStartDBL(Cursor& cursor, const CursorAction::Enumeration& action, ProcessedList& list) = 0;
        virtual void CursorStart(Cursor& cursor, const CursorAction::Enumeration& action, ProcessedList& list) = 0;
        virtual void CursorHold(Cursor& cursor, const CursorAction::Enumeration& action, ProcessedList& list) = 0;
        virtual void CursorStop(Cursor& cursor, const CursorAction::Enumeration& action, ProcessedList& list) = 0;
        virtual void CursorMove(Cursor& cursor, const cml::vector2f& position, ProcessedList& list) = 0;

    protected:
        ~ICursorReceiver() = default;
    };
}
