#pragma once

namespace Engine
{
    class GUISystem;
    class GUIWindow;

    // One window with its subwindows, drawn at once with the states and sprite setting the GUI
    // system's own drawing uses, into whatever target is bound: a picture drawn off screen.
    void DrawWindowAlone(GUISystem& gui, GUIWindow& window);
}
