/*
 * Gives each window a deformation of its own: copying and loading build a fresh grid and a mover
 * made for it, and both leave the binding to the matrix texture open. UpdateMatrixTexture closes
 * it on a later call and then writes the grid.
 */
#include "engine/gui/elements/GUIFFD.h"

#include "engine/anim/ffd/FFD.h"
#include "engine/anim/ffd/FFDMover.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/render/texture/SharedTexture.h"

namespace Engine
{
    GUIFFD::GUIFFD(const GUIFFD& other)
    {
        *this = other;
    }

    GUIFFD& GUIFFD::operator=(const GUIFFD& other)
    {
        if (this == &other)
            return *this;
        // Cleared for the new grid, so that the next UpdateMatrixTexture offers it the shared
        // texture.
        textureBound = false;
        // A source with only a grid or only a mover counts as empty: the copy drops both and is
        // disabled.
        if (other.ffd && other.mover)
        {
            ffd = std::make_shared<FFD>(*other.ffd);
            mover = other.mover->CloneFor(ffd);
            enabled = true;
        }
        else
        {
            mover.reset();
            ffd.reset();
            enabled = false;
        }
        return *this;
    }

    void GUIFFD::Load(const XML::Node& node)
    {
        const XML::Node* grid = node.FindChild(L"FFD");
        if (!grid)
            return;
        // Replaced before the mover is handled, because either way of getting a mover below ties
        // it to the new grid.
        ffd = std::make_shared<FFD>(*grid);
        if (const XML::Node* moverNode = node.FindChild(L"MOVER"))
            mover = FFD_Mover::Create(ffd, *moverNode);
        else if (mover)
            mover = mover->CloneFor(ffd);
        else
            mover = std::make_shared<FFD_Spring>(ffd, 1.0f, 1.0f, 1.0f);
        textureBound = false;
        enabled = true;
    }

    void GUIFFD::UpdateMatrixTexture()
    {
        if (!ffd)
            return;
        // A grid offered the texture before it existed, or whose texture went with the renderer,
        // is offered it again until it holds a part.
        if (!textureBound || !ffd->GetMatrixTexture())
        {
            ffd->SetMatrixTexture(FFD::GetSharedMatrixTexture());
            ffd->WriteMatrixTexture();
            textureBound = ffd->GetMatrixTexture() && ffd->GetMatrixPart();
        }
        ffd->WriteMatrixTexture();
    }
}
