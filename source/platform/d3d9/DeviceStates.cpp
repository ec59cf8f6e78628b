/*
 * Keeps the Direct3D 9 render states and carries them over to the current OpenGL context. Set
 * records one value and sends the group of states it belongs to; ApplyAll sends every group, and
 * SetDefaults only fills the record. The small converters at the top turn Direct3D numbers into
 * OpenGL ones and return nothing for a value without a counterpart, in which case the Apply method
 * skips that call and OpenGL keeps its earlier setting. The Apply methods read nothing but the
 * record, so they can be repeated, but they need a current context.
 */
#include "platform/d3d9/DeviceStates.h"

#include <epoxy/gl.h>

#include <bit>
#include <optional>
#include <utility>

namespace Platform
{
    namespace
    {
        // The four bits make 15, which writes every channel.
        constexpr DWORD kAllChannels =
            D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE | D3DCOLORWRITEENABLE_ALPHA;

        // Direct3D 9's value of every state the device knows, as a fresh device holds it.
        constexpr std::pair<D3DRENDERSTATETYPE, DWORD> kDefaults[] = {
            {D3DRS_ZENABLE, D3DZB_TRUE},
            {D3DRS_FILLMODE, D3DFILL_SOLID},
            {D3DRS_ZWRITEENABLE, 1},
            {D3DRS_SRCBLEND, D3DBLEND_ONE},
            {D3DRS_DESTBLEND, D3DBLEND_ZERO},
            {D3DRS_CULLMODE, D3DCULL_CCW},
            {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
            {D3DRS_ALPHABLENDENABLE, 0},
            {D3DRS_STENCILENABLE, 0},
            {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP},
            {D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP},
            {D3DRS_STENCILPASS, D3DSTENCILOP_KEEP},
            {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
            {D3DRS_STENCILREF, 0},
            {D3DRS_STENCILMASK, 0xFFFFFFFF},
            {D3DRS_STENCILWRITEMASK, 0xFFFFFFFF},
            {D3DRS_MULTISAMPLEANTIALIAS, 1},
            {D3DRS_COLORWRITEENABLE, kAllChannels},
            {D3DRS_BLENDOP, D3DBLENDOP_ADD},
            {D3DRS_SCISSORTESTENABLE, 0},
            {D3DRS_SLOPESCALEDEPTHBIAS, 0},
            {D3DRS_TWOSIDEDSTENCILMODE, 0},
            {D3DRS_CCW_STENCILFAIL, D3DSTENCILOP_KEEP},
            {D3DRS_CCW_STENCILZFAIL, D3DSTENCILOP_KEEP},
            {D3DRS_CCW_STENCILPASS, D3DSTENCILOP_KEEP},
            {D3DRS_CCW_STENCILFUNC, D3DCMP_ALWAYS},
            {D3DRS_DEPTHBIAS, 0},
            {D3DRS_SEPARATEALPHABLENDENABLE, 0},
            {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
            {D3DRS_DESTBLENDALPHA, D3DBLEND_ZERO},
            {D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD},
        };

        // Direct3D's comparison numbers 1 to 8 run in OpenGL's order from GL_NEVER.
        std::optional<GLenum> comparison(DWORD value)
        {
            // Values outside 1 to 8 would land on unrelated OpenGL constants. Inside the range the
            // offset does the work: D3DCMP_LESSEQUAL is 4, and GL_NEVER + 3 is GL_LEQUAL.
            if (value < D3DCMP_NEVER || value > D3DCMP_ALWAYS)
                return std::nullopt;
            return static_cast<GLenum>(GL_NEVER + (value - D3DCMP_NEVER));
        }

        std::optional<GLenum> stencilOperation(DWORD value)
        {
            switch (value)
            {
            case D3DSTENCILOP_KEEP:
                return GL_KEEP;
            case D3DSTENCILOP_ZERO:
                return GL_ZERO;
            case D3DSTENCILOP_REPLACE:
                return GL_REPLACE;
            // The names cross over here: OpenGL's plain GL_INCR and GL_DECR stop at the limits
            // like Direct3D's SAT operations, and its WRAP forms match Direct3D's plain ones.
            case D3DSTENCILOP_INCRSAT:
                return GL_INCR;
            case D3DSTENCILOP_DECRSAT:
                return GL_DECR;
            case D3DSTENCILOP_INVERT:
                return GL_INVERT;
            case D3DSTENCILOP_INCR:
                return GL_INCR_WRAP;
            case D3DSTENCILOP_DECR:
                return GL_DECR_WRAP;
            default:
                return std::nullopt;
            }
        }

        // 18 and 19 are the second source's alpha, which the engine names and Direct3D 9 lacks;
        // OpenGL has them.
        std::optional<GLenum> blendFactor(DWORD value)
        {
            switch (value)
            {
            case D3DBLEND_ZERO:
                return GL_ZERO;
            case D3DBLEND_ONE:
                return GL_ONE;
            case D3DBLEND_SRCCOLOR:
                return GL_SRC_COLOR;
            case D3DBLEND_INVSRCCOLOR:
                return GL_ONE_MINUS_SRC_COLOR;
            case D3DBLEND_SRCALPHA:
                return GL_SRC_ALPHA;
            case D3DBLEND_INVSRCALPHA:
                return GL_ONE_MINUS_SRC_ALPHA;
            case D3DBLEND_DESTALPHA:
                return GL_DST_ALPHA;
            case D3DBLEND_INVDESTALPHA:
                return GL_ONE_MINUS_DST_ALPHA;
            case D3DBLEND_DESTCOLOR:
                return GL_DST_COLOR;
            case D3DBLEND_INVDESTCOLOR:
                return GL_ONE_MINUS_DST_COLOR;
            case D3DBLEND_SRCALPHASAT:
                return GL_SRC_ALPHA_SATURATE;
            // The constant colour is the one ApplyAll sets with glBlendColor.
            case D3DBLEND_BLENDFACTOR:
                return GL_CONSTANT_COLOR;
            case D3DBLEND_INVBLENDFACTOR:
                return GL_ONE_MINUS_CONSTANT_COLOR;
            case D3DBLEND_SRCCOLOR2:
                return GL_SRC1_COLOR;
            case D3DBLEND_INVSRCCOLOR2:
                return GL_ONE_MINUS_SRC1_COLOR;
            case 18:
                return GL_SRC1_ALPHA;
            case 19:
                return GL_ONE_MINUS_SRC1_ALPHA;
            // The two BOTH values end here when given as a destination, since blendPair catches
            // them only as a source.
            default:
                return std::nullopt;
            }
        }

        // The subtractions keep their direction: SUBTRACT is source minus destination, REVSUBTRACT
        // destination minus source. OpenGL's GL_MIN and GL_MAX take no account of the blend
        // factors.
        std::optional<GLenum> blendOperation(DWORD value)
        {
            switch (value)
            {
            case D3DBLENDOP_ADD:
                return GL_FUNC_ADD;
            case D3DBLENDOP_SUBTRACT:
                return GL_FUNC_SUBTRACT;
            case D3DBLENDOP_REVSUBTRACT:
                return GL_FUNC_REVERSE_SUBTRACT;
            case D3DBLENDOP_MIN:
                return GL_MIN;
            case D3DBLENDOP_MAX:
                return GL_MAX;
            default:
                return std::nullopt;
            }
        }

        // Either half is empty when its Direct3D value has no OpenGL counterpart; ApplyBlend
        // checks both before using them.
        struct BlendPair
        {
            std::optional<GLenum> source;
            std::optional<GLenum> destination;
        };

        // BOTHSRCALPHA and BOTHINVSRCALPHA set the destination factor too, whatever it says.
        BlendPair blendPair(DWORD source, DWORD destination)
        {
            if (source == D3DBLEND_BOTHSRCALPHA)
                return {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
            if (source == D3DBLEND_BOTHINVSRCALPHA)
                return {GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA};
            // Outside the two special cases each factor is translated by itself, so one may be
            // empty while the other is set.
            return {blendFactor(source), blendFactor(destination)};
        }

        void enable(GLenum capability, bool on)
        {
            if (on)
                glEnable(capability);
            else
                glDisable(capability);
        }

        // OpenGL clamps the reference to the stencil bits; as a signed GLint 0xFFFFFFFF would
        // clamp to 0 instead of 255.
        GLint stencilReference(DWORD value)
        {
            return static_cast<GLint>(value > 0xFF ? 0xFF : value);
        }

        // Direct3D 9's depth bias is in depth units; OpenGL's in steps of the 24-bit buffer.
        constexpr float kDepthSteps = 16777216.0f;
    }

    // Changes only the record. OpenGL learns of the new values through ApplyAll, or group by group
    // through later calls of Set.
    void DeviceStates::SetDefaults(bool hasDepthBuffer)
    {
        // Clears the slots that the table doesn't name, so no value from before survives.
        values.fill(0);
        for (const auto& [state, value] : kDefaults)
            values[state] = value;
        // Must follow the loop, which has just written the table's D3DZB_TRUE. Depth testing
        // starts switched on only when there is a depth buffer.
        values[D3DRS_ZENABLE] = hasDepthBuffer ? D3DZB_TRUE : D3DZB_FALSE;
    }

    // The table of defaults doubles as the list of supported states, so a new state becomes known
    // by getting an entry there.
    bool DeviceStates::IsKnown(D3DRENDERSTATETYPE state)
    {
        for (const auto& entry : kDefaults)
        {
            if (entry.first == state)
                return true;
        }
        return false;
    }

    // The state's number is used directly as the index and must lie within the array. The value is
    // kept even if OpenGL has no counterpart for it.
    void DeviceStates::Set(D3DRENDERSTATETYPE state, DWORD value)
    {
        values[state] = value;
        // Comes after the store, because the Apply methods take their values from the record.
        ApplyGroupOf(state);
    }

    // Brings a context fully in line with the record, whatever it was set to before. The front
    // face and the blend colour are set only here, so a new context needs this call before single
    // changes through Set can be relied on.
    void DeviceStates::ApplyAll() const
    {
        // A triangle clockwise on Direct3D's screen, whose y runs down, runs counter-clockwise in
        // OpenGL's window coordinates over the same rows, whose y runs up (see the device).
        glFrontFace(GL_CCW);
        // No recorded state holds the blend colour. With white, D3DBLEND_BLENDFACTOR acts like ONE
        // and D3DBLEND_INVBLENDFACTOR like ZERO.
        glBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
        ApplyDepth();
        ApplyStencil();
        ApplyBlend();
        ApplyWriteMasks();
        ApplyFill();
        ApplyCull();
        ApplyDepthBias();
        ApplyScissor();
        ApplyMultisample();
    }

    // One OpenGL call often takes several Direct3D states, so a change to one sends its whole
    // group again: a new D3DRS_DESTBLEND, for example, goes out with the source and alpha factors.
    // A state without a case here is recorded but has no effect on OpenGL, so a new state needs a
    // case as well as a default.
    void DeviceStates::ApplyGroupOf(D3DRENDERSTATETYPE state) const
    {
        switch (state)
        {
        case D3DRS_ZENABLE:
        case D3DRS_ZFUNC:
            ApplyDepth();
            return;
        case D3DRS_ZWRITEENABLE:
        case D3DRS_COLORWRITEENABLE:
        // The stencil write mask belongs with the other write masks; D3DRS_STENCILMASK below is
        // the read mask and goes with the stencil test.
        case D3DRS_STENCILWRITEMASK:
            ApplyWriteMasks();
            return;
        case D3DRS_STENCILENABLE:
        case D3DRS_STENCILFAIL:
        case D3DRS_STENCILZFAIL:
        case D3DRS_STENCILPASS:
        case D3DRS_STENCILFUNC:
        case D3DRS_STENCILREF:
        case D3DRS_STENCILMASK:
        case D3DRS_TWOSIDEDSTENCILMODE:
        case D3DRS_CCW_STENCILFAIL:
        case D3DRS_CCW_STENCILZFAIL:
        case D3DRS_CCW_STENCILPASS:
        case D3DRS_CCW_STENCILFUNC:
            ApplyStencil();
            return;
        case D3DRS_ALPHABLENDENABLE:
        case D3DRS_SRCBLEND:
        case D3DRS_DESTBLEND:
        case D3DRS_BLENDOP:
        case D3DRS_SEPARATEALPHABLENDENABLE:
        case D3DRS_SRCBLENDALPHA:
        case D3DRS_DESTBLENDALPHA:
        case D3DRS_BLENDOPALPHA:
            ApplyBlend();
            return;
        case D3DRS_FILLMODE:
            ApplyFill();
            return;
        case D3DRS_CULLMODE:
            ApplyCull();
            return;
        case D3DRS_DEPTHBIAS:
        case D3DRS_SLOPESCALEDEPTHBIAS:
            ApplyDepthBias();
            return;
        case D3DRS_SCISSORTESTENABLE:
            ApplyScissor();
            return;
        case D3DRS_MULTISAMPLEANTIALIAS:
            ApplyMultisample();
            return;
        }
    }

    void DeviceStates::ApplyDepth() const
    {
        // Any value but D3DZB_FALSE switches the test on. While it is off OpenGL writes no depth
        // either, whatever the depth mask says.
        enable(GL_DEPTH_TEST, values[D3DRS_ZENABLE] != D3DZB_FALSE);
        if (const auto function = comparison(values[D3DRS_ZFUNC]))
            glDepthFunc(*function);
    }

    // OpenGL applies these masks to glClear as well as to drawing, so a clear on the same context
    // writes only what they let through.
    void DeviceStates::ApplyWriteMasks() const
    {
        // One bit per channel: 7 writes red, green and blue and leaves the target's alpha as it
        // was.
        const DWORD channels = values[D3DRS_COLORWRITEENABLE];
        glColorMask((channels & D3DCOLORWRITEENABLE_RED) != 0, (channels & D3DCOLORWRITEENABLE_GREEN) != 0,
                    (channels & D3DCOLORWRITEENABLE_BLUE) != 0, (channels & D3DCOLORWRITEENABLE_ALPHA) != 0);
        glDepthMask(values[D3DRS_ZWRITEENABLE] != 0);
        // Sets the mask for both faces; there is no separate one for counter-clockwise triangles.
        glStencilMask(values[D3DRS_STENCILWRITEMASK]);
    }

    void DeviceStates::ApplyStencil() const
    {
        enable(GL_STENCIL_TEST, values[D3DRS_STENCILENABLE] != 0);
        // Both faces share this reference and the read mask. OpenGL applies the mask to the
        // reference and to the stored value before comparing them.
        const GLint reference = stencilReference(values[D3DRS_STENCILREF]);
        const GLuint readMask = values[D3DRS_STENCILMASK];

        // Without two-sided mode the clockwise settings hold for both faces.
        const bool twoSided = values[D3DRS_TWOSIDEDSTENCILMODE] != 0;
        // Relies on the consecutive numbering of the four states: in two-sided mode the back face
        // uses 186 to 189, otherwise 53 to 56, the same as the front.
        const DWORD first = twoSided ? D3DRS_CCW_STENCILFAIL : D3DRS_STENCILFAIL;
        // The rows hold state numbers, not values; the loop looks the values up in the record.
        const struct
        {
            // Clockwise triangles are OpenGL's front faces here, given the winding set in
            // ApplyAll, so the front takes the plain states and the back the CCW ones.
            GLenum face;
            DWORD fail, depthFail, pass, function;
        } faces[] = {
            {GL_FRONT, D3DRS_STENCILFAIL, D3DRS_STENCILZFAIL, D3DRS_STENCILPASS, D3DRS_STENCILFUNC},
            {GL_BACK, first, first + 1, first + 2, first + 3},
        };
        for (const auto& face : faces)
        {
            // The comparison and the operations are separate OpenGL calls, so an unknown value in
            // one doesn't hold back the other.
            if (const auto function = comparison(values[face.function]))
                glStencilFuncSeparate(face.face, *function, reference, readMask);
            const auto fail = stencilOperation(values[face.fail]);
            const auto depthFail = stencilOperation(values[face.depthFail]);
            const auto pass = stencilOperation(values[face.pass]);
            // One call sets all three operations, so a single unknown one leaves the face's
            // earlier three in place.
            if (fail && depthFail && pass)
                glStencilOpSeparate(face.face, *fail, *depthFail, *pass);
        }
    }

    // The factors and operations are sent even while blending is off, so they are already right
    // when it is switched on.
    void DeviceStates::ApplyBlend() const
    {
        enable(GL_BLEND, values[D3DRS_ALPHABLENDENABLE] != 0);

        // Without separate alpha blending the colour factors and operation blend alpha too.
        const bool separate = values[D3DRS_SEPARATEALPHABLENDENABLE] != 0;
        // A source of D3DBLEND_BOTHSRCALPHA with a destination of D3DBLEND_ONE becomes
        // GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA; the recorded destination isn't used.
        const BlendPair colour = blendPair(values[D3DRS_SRCBLEND], values[D3DRS_DESTBLEND]);
        const BlendPair alpha =
            separate ? blendPair(values[D3DRS_SRCBLENDALPHA], values[D3DRS_DESTBLENDALPHA]) : colour;
        // OpenGL takes the four factors in one call, so they change together or not at all.
        if (colour.source && colour.destination && alpha.source && alpha.destination)
            glBlendFuncSeparate(*colour.source, *colour.destination, *alpha.source, *alpha.destination);

        const auto colourOperation = blendOperation(values[D3DRS_BLENDOP]);
        // When alpha isn't separate, the recorded alpha operation is ignored, even if its value is
        // unknown.
        const auto alphaOperation = separate ? blendOperation(values[D3DRS_BLENDOPALPHA]) : colourOperation;
        if (colourOperation && alphaOperation)
            glBlendEquationSeparate(*colourOperation, *alphaOperation);
    }

    // The mode is set for both faces at once, the only form that OpenGL's core profile accepts. A
    // value outside the three leaves the mode as it was.
    void DeviceStates::ApplyFill() const
    {
        switch (values[D3DRS_FILLMODE])
        {
        case D3DFILL_POINT:
            glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
            return;
        case D3DFILL_WIREFRAME:
            glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
            return;
        case D3DFILL_SOLID:
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            return;
        }
    }

    // Direct3D names the winding to drop and OpenGL the face. With clockwise triangles as front
    // faces, CW drops GL_FRONT and CCW drops GL_BACK.
    void DeviceStates::ApplyCull() const
    {
        switch (values[D3DRS_CULLMODE])
        {
        case D3DCULL_NONE:
            glDisable(GL_CULL_FACE);
            return;
        case D3DCULL_CW:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_FRONT);
            return;
        case D3DCULL_CCW:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            return;
        }
    }

    void DeviceStates::ApplyDepthBias() const
    {
        // Both states hold floats bit for bit.
        const float bias = std::bit_cast<float>(values[D3DRS_DEPTHBIAS]);
        const float slope = std::bit_cast<float>(values[D3DRS_SLOPESCALEDEPTHBIAS]);
        // Either value alone is enough to need the offset. The default 0 in both reads as 0.0f and
        // switches it off.
        const bool on = bias != 0.0f || slope != 0.0f;
        // OpenGL has one switch per polygon mode. Setting all three keeps the bias in force when
        // the fill mode changes, since ApplyFill doesn't touch them.
        for (const GLenum mode : {GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_POINT})
            enable(mode, on);
        // The slope factor passes unchanged, while the constant bias is scaled to buffer steps:
        // 0.0001 becomes about 1678.
        glPolygonOffset(slope, bias * kDepthSteps);
    }

    void DeviceStates::ApplyScissor() const
    {
        // forcedScissor keeps the test on even when the render state asks for it to be off; the
        // recorded state stays untouched and decides again once the flag is cleared.
        enable(GL_SCISSOR_TEST, forcedScissor || values[D3DRS_SCISSORTESTENABLE] != 0);
    }

    void DeviceStates::ApplyMultisample() const
    {
        // Only switches the use of multiple samples on or off; it has no visible effect on a
        // target with a single sample.
        enable(GL_MULTISAMPLE, values[D3DRS_MULTISAMPLEANTIALIAS] != 0);
    }
}
