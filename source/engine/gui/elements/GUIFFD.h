#pragma once

#include <memory>

namespace Engine
{
    class FFD;
    class FFD_Mover;

    namespace XML
    {
        class Node;
    }

    // A window's deformation: its grid and the mover that moves it. Windows hold one by value;
    // the GUI system keeps named ones as templates, and a copy gets a grid, a part of the matrix
    // texture and a mover of its own.
    class GUIFFD
    {
    public:
        GUIFFD() = default;
        GUIFFD(const GUIFFD& other);
        // As the copy constructor: two records never share a grid or a mover.
        GUIFFD& operator=(const GUIFFD& other);
        ~GUIFFD() = default;

        // The FFD child makes a new grid; the MOVER child a new mover, else the mover there is is
        // cloned for the new grid, else one of unit masses is made. Without FFD nothing changes.
        void Load(const XML::Node& node);
        // Binds the grid to the matrix texture while it has no part in a living one, then writes
        // it when dirty. Called before drawing.
        void UpdateMatrixTexture();

        std::shared_ptr<FFD_Mover> GetMover() const { return mover; }
        std::shared_ptr<FFD> GetFFD() const { return ffd; }
        bool IsEnabled() const { return enabled; }
        bool IsTextureBound() const { return textureBound; }

    private:
        std::shared_ptr<FFD> ffd;
        std::shared_ptr<FFD_Mover> mover;
        bool textureBound = false;
        bool enabled = false;
    };
}
