/*
 * Animates the quads and colours of GUI windows with trees of movers, rotators, scalers and colour
 * animators read from XML. Update moves an animator along: its timing curve scales the elapsed
 * time, and the scaled time drives its blend curve and its own motion between targets.
 * ApplyToQuadAll and ApplyToColorAll then walk the tree and apply the current motion, weighted by
 * blend. New targets come from a stack program if one yields a result, else from a pulsating or
 * random choice fed by one shared generator. Ranges and programs must be loaded before a motion
 * restarts, because the restart already picks targets from them.
 */
#include "engine/gui/animators/GUIWindowAnimator.h"

#include "engine/engine/math/CurveMath.h"
#include "engine/engine/script/StackMachine.h"
#include "engine/engine/xml/XMLNode.h"
#include "engine/gui/system/GUISystem.h"
#include "engine/gui/window/GUIWindow.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <sstream>

namespace Engine
{
    namespace
    {
        constexpr float kDegToRad = 0.017453292f;

        // Returns the holder rather than the generator, so that ResetRandomizer can swap the
        // generator inside it. Creation on first use makes it independent of the order of static
        // initialisation.
        std::unique_ptr<MyMath::RandomizerKISS>& randomizer()
        {
            static std::unique_ptr<MyMath::RandomizerKISS> shared;
            if (!shared)
                shared = std::make_unique<MyMath::RandomizerKISS>();
            return shared;
        }

        // A word that is no number still takes its place as 0, because wcstof returns 0 when it
        // converts nothing: "1 x 3" gives 1, 0, 3. Blank text gives an empty list.
        std::vector<float> splitFloats(const std::wstring& text)
        {
            std::vector<float> out;
            std::wistringstream stream(text);
            std::wstring word;
            while (stream >> word)
                out.push_back(std::wcstof(word.c_str(), nullptr));
            return out;
        }

        // The text of a program variable as a number; false when it is missing or no number.
        bool readNumber(const std::map<std::wstring, StackValue>& variables, const wchar_t* name, float& out)
        {
            const auto found = variables.find(name);
            if (found == variables.end())
                return false;
            // Only the leading number counts, so "12 px" reads as 12. On failure out keeps the
            // caller's value.
            std::wistringstream stream(found->second.text);
            float value = 0.0f;
            if (!(stream >> value))
                return false;
            out = value;
            return true;
        }

        // Programs hold their variables as text. The stream's default precision is six significant
        // digits, so 0.12345678 reaches the program as 0.123457.
        void setVariable(StackProgram& program, const wchar_t* name, const float& value)
        {
            std::wostringstream text;
            text << value;
            program.variables[name] = StackValue(text.str());
        }

        // An index other than 0, 1 or 2 gives P3, so callers have to stay within 0 to 3.
        const cml::vector2f& corner(const QUAD<float>& quad, const int& index)
        {
            return index == 0 ? quad.P0 : index == 1 ? quad.P1 : index == 2 ? quad.P2 : quad.P3;
        }

        cml::vector2f& corner(QUAD<float>& quad, const int& index)
        {
            return index == 0 ? quad.P0 : index == 1 ? quad.P1 : index == 2 ? quad.P2 : quad.P3;
        }

        // The corner bits in the order P0 (top left), P1 (top right), P2 (bottom right), P3.
        constexpr int32_t kCornerBits[4] = {1, 2, 8, 4};

        // Copies just the corners named in mask and leaves the others in place. A mask of 12 is 8
        // + 4 and takes over P2 and P3, the bottom edge.
        void writeBack(QUAD<float>& quad, const QUAD<float>& moved, const int32_t& mask)
        {
            for (int i = 0; i < 4; ++i)
                if (mask & kCornerBits[i])
                    corner(quad, i) = corner(moved, i);
        }

        // Missing numbers count as 0, so a single value sets x and clears y.
        cml::vector2f vector2(const std::vector<float>& n)
        {
            return cml::vector2f(n.size() > 0 ? n[0] : 0.0f, n.size() > 1 ? n[1] : 0.0f);
        }

        Vector4 toVector(const ColorRGBA& c)
        {
            return Vector4(c.r, c.g, c.b, c.a);
        }

        // Blank-separated colour texts.
        std::vector<Vector4> readColors(const XML::Node& node, const wchar_t* key)
        {
            std::vector<Vector4> out;
            std::wstring text;
            // A missing attribute gives an empty list, which GUIWindowColorLinear::Load takes as a
            // sign to keep the colours it has.
            if (!node.GetAttributeValue(text, key))
                return out;
            std::wistringstream stream(text);
            std::wstring word;
            while (stream >> word)
            {
                ColorRGBA color;
                color.FromString(word);
                out.push_back(toVector(color));
            }
            return out;
        }
    }

    // ---- base ----

    MyMath::RandomizerKISS& GUIWindowAnimator::GetRandomizer()
    {
        return *randomizer();
    }

    // Destroys the old generator, so a reference obtained from GetRandomizer must not be kept
    // across this call.
    void GUIWindowAnimator::ResetRandomizer()
    {
        randomizer() = std::make_unique<MyMath::RandomizerKISS>();
    }

    // Sorts the ends first, so a range may be stored either way round: {5, 2} draws between 2 and
    // 5. Reciprocal speeds and descending ranges rely on this.
    float GUIWindowAnimator::Random(const Range& range)
    {
        return GetRandomizer().GetFloat(std::min(range[0], range[1]), std::max(range[0], range[1]));
    }

    // Starts both curves at position 0 with a drawn speed and target. These draws advance the
    // shared generator, so merely creating an animator changes the numbers that later ones
    // receive.
    GUIWindowAnimator::GUIWindowAnimator() : blend(1.0f), timing(1.0f)
    {
        blend.running = true;
        timing.running = true;
        blend.speed = Random(blendTimeFactor);
        blend.SetPosition(0.0f);
        blend.to = NextBlendTarget();
        timing.speed = Random(timingTimeFactor);
        timing.SetPosition(0.0f);
        timing.to = NextTimingTarget();
    }

    GUIWindowAnimator::GUIWindowAnimator(const GUIWindowAnimator& other)
        : blend(other.blend), blendPulsate(other.blendPulsate), blendPhase(other.blendPhase),
          blendRange(other.blendRange), blendTimeFactor(other.blendTimeFactor),
          blendChangeTimeFactor(other.blendChangeTimeFactor), timing(other.timing), timingPulsate(other.timingPulsate),
          timingPhase(other.timingPhase), timingRange(other.timingRange), timingTimeFactor(other.timingTimeFactor),
          timingChangeTimeFactor(other.timingChangeTimeFactor), initInMotion(other.initInMotion),
          animateVertex(other.animateVertex), optionsBlend(other.optionsBlend),
          defaultOptionsBlend(other.defaultOptionsBlend)
    {
        // Programs are copied, not shared, because nextTarget and RunKindProgram write LAST and
        // NOW into a program's variables. With a shared program two animators would overwrite each
        // other's state.
        const auto copy = [](const std::shared_ptr<StackProgram>& p) {
            return p ? std::make_shared<StackProgram>(*p) : std::shared_ptr<StackProgram>();
        };
        blendProgram = copy(other.blendProgram);
        timeProgram = copy(other.timeProgram);
        program = copy(other.program);
        // Has to follow the program copies, since the stack size is taken from them. The machine
        // of the source is not reused.
        CreateStackMachine();
        // Children are cloned through their own Clone, so the copy owns a separate subtree of the
        // same kinds.
        for (const auto& child : other.children)
            children.emplace_back(child->Clone());
        blend.running = true;
        timing.running = true;
        // Drawn anew so that copies of one animator drift apart when the factor range has
        // different ends.
        blend.speed = Random(blendTimeFactor);
        timing.speed = Random(timingTimeFactor);
    }

    GUIWindowAnimator::~GUIWindowAnimator() = default;

    // False means the attribute is missing, and out is then untouched. A blank attribute gives
    // true with an empty list, which is why callers that index n also test for empty.
    bool GUIWindowAnimator::ReadFloats(const XML::Node& node, const wchar_t* key, std::vector<float>& out)
    {
        std::wstring text;
        if (!node.GetAttributeValue(text, key))
            return false;
        out = splitFloats(text);
        return true;
    }

    // One number sets both ends and so fixes the value: "2" gives {2, 2}, unlike the pair helper
    // in Load, which gives {2, 0}. A missing or blank attribute keeps the range as it was.
    void GUIWindowAnimator::ReadTimeFactor(const XML::Node& node, const wchar_t* key, Range& range)
    {
        std::vector<float> n;
        if (!ReadFloats(node, key, n) || n.empty())
            return;
        range = {n[0], n.size() > 1 ? n[1] : n[0]};
    }

    // Attributes that are missing leave their members alone, which lets CreateFrom lay a node over
    // a cloned prefab. Options entries are merged by name and children are appended to those
    // already there.
    void GUIWindowAnimator::Load(const XML::Node& node)
    {
        // Stored files rely on a single value meaning that value and 0.
        const auto pair = [&](const wchar_t* key, Range& range) {
            // With "0.5" the range becomes {0.5, 0}, and Random then draws between 0 and 0.5. A
            // blank attribute gives {0, 0}, while a missing one changes nothing.
            std::vector<float> n;
            if (ReadFloats(node, key, n))
                range = {n.size() > 0 ? n[0] : 0.0f, n.size() > 1 ? n[1] : 0.0f};
        };
        pair(L"BLEND_VERH", blendRange);
        ReadTimeFactor(node, L"BLEND_TIME_FAKTOR", blendTimeFactor);
        node.GetAttributeValue(blendChangeTimeFactor, L"BLEND_CHANGE_TIME_FAKTOR");
        node.GetAttributeValue(blendPulsate, L"BLEND_PULSATE");
        pair(L"TIMING", timingRange);
        ReadTimeFactor(node, L"TIMING_TIME_FAKTOR", timingTimeFactor);
        node.GetAttributeValue(timingChangeTimeFactor, L"TIMING_CHANGE_TIME_FAKTOR");
        node.GetAttributeValue(timingPulsate, L"TIMING_PULSATE");
        node.GetAttributeValue(initInMotion, L"INIT_IN_MOTION");
        std::wstring corners;
        if (node.GetAttributeValue(corners, L"ANIMATE_VERTEX"))
            animateVertex = QuadCorner::FlagsFromString(corners);

        // A program is replaced as a whole when its element is present, and otherwise stays.
        const auto readProgram = [&](const wchar_t* key, std::shared_ptr<StackProgram>& target) {
            if (const XML::Node* element = node.FindChild(key))
                target = std::make_shared<StackProgram>(*element);
        };
        readProgram(L"TIME_PROGRAM", timeProgram);
        readProgram(L"BLEND_PROGRAM", blendProgram);
        readProgram(L"PROGRAM", program);
        // Must come after the programs are read and before the first targets below, since those
        // may already run a program.
        CreateStackMachine();

        node.GetAttributeValue(defaultOptionsBlend, L"DEFAULT_OPTIONS_BLEND_VERH");
        for (const XML::Node* entry : node.GetChildren(L"OPTIONS_BLEND_VERH", false))
        {
            // An entry without a value counts as 1, and a later entry with the same name replaces
            // the earlier one.
            std::wstring name;
            float value = 1.0f;
            entry->GetAttributeValue(name, L"OPTIONS_NAME");
            entry->GetAttributeValue(value, L"BLEND_VERH");
            optionsBlend[name] = value;
        }

        blend.speed = Random(blendTimeFactor);
        blend.SetPosition(0.0f);
        // Without initInMotion the blend sets out from 1, which is full strength. With pulsate and
        // no program, the two calls return opposite ends of the range, because each call flips the
        // phase.
        blend.from = initInMotion ? NextBlendTarget() : 1.0f;
        blend.to = NextBlendTarget();
        timing.speed = Random(timingTimeFactor);
        timing.SetPosition(0.0f);
        // Here 1 means time runs at its normal rate until the curve moves away from it.
        timing.from = initInMotion ? NextTimingTarget() : 1.0f;
        timing.to = NextTimingTarget();

        // MOVER children go in before ANIMATOR children, whatever their order in the file. The
        // order shows in the result, since each child works on the quad left by the one before.
        for (const wchar_t* kind : {L"MOVER", L"ANIMATOR"})
            for (const XML::Node* child : node.GetChildren(kind, false))
                children.push_back(Create(*child));
    }

    // An unknown or missing TYPE falls back to the linear mover, so the result is never null. Load
    // calls back into this method for nested children, which builds the whole tree.
    std::shared_ptr<GUIWindowAnimator> GUIWindowAnimator::Create(const XML::Node& node)
    {
        std::wstring type;
        node.GetAttributeValue(type, L"TYPE");
        std::shared_ptr<GUIWindowAnimator> made;
        if (type == L"MOVER_CATMULL")
            made = std::make_shared<GUIWindowMoverCatmull>();
        else if (type == L"ROTATOR_LINEAR")
            made = std::make_shared<GUIWindowRotatorLinear>();
        else if (type == L"ROTATOR_CATMULL")
            made = std::make_shared<GUIWindowRotatorCatmull>();
        else if (type == L"SCALER_LINEAR")
            made = std::make_shared<GUIWindowScalerLinear>();
        else if (type == L"SCALER_CATMULL")
            made = std::make_shared<GUIWindowScalerCatmull>();
        else if (type == L"COLOR_LINEAR")
            made = std::make_shared<GUIWindowColorLinear>();
        else if (type == L"COLOR_CATMULL")
            made = std::make_shared<GUIWindowColorCatmull>();
        else
            made = std::make_shared<GUIWindowMoverLinear>();
        made->Load(node);
        return made;
    }

    // The prefab is cloned first and the node loaded over it, so the node needs to state only what
    // differs. TYPE has no say here, as the clone keeps the prefab's kind. Without a system, or
    // with a prefab name it does not know, the node is built by itself.
    std::shared_ptr<GUIWindowAnimator> GUIWindowAnimator::CreateFrom(const XML::Node& node, const GUISystem* system)
    {
        std::wstring prefab;
        if (system && node.GetAttributeValue(prefab, L"PREFAB"))
            if (const std::shared_ptr<GUIWindowAnimator> source = system->GetAnimator(prefab))
            {
                std::shared_ptr<GUIWindowAnimator> copy(source->Clone());
                copy->Load(node);
                return copy;
            }
        return Create(node);
    }

    // One machine serves all three programs, so it gets the largest stack: sizes 16 and 64 give
    // 64. If no program asks for a stack, machine is left as it is, and with a null machine
    // targets come from the ranges.
    void GUIWindowAnimator::CreateStackMachine()
    {
        uint32_t size = 0;
        for (const auto* p : {&blendProgram, &timeProgram, &program})
            if (*p)
                size = std::max(size, (*p)->stackSize);
        if (size > 0)
            machine = std::make_shared<StackMachine>(size);
    }

    // Writes one number per name into results, in the order of names, so results needs room for
    // them all. It stops at the first variable that is missing or no number; slots before it are
    // already filled, so callers may use results only when this returns true.
    bool GUIWindowAnimator::RunProgram(const std::shared_ptr<StackProgram>& which,
                                       std::initializer_list<const wchar_t*> names, float* results)
    {
        if (!machine || !which || !machine->Run(*which))
            return false;
        float* out = results;
        for (const wchar_t* name : names)
            if (!readNumber(machine->GetVariables(), name, *out++))
                return false;
        return true;
    }

    bool GUIWindowAnimator::RunKindProgram(const bool& pulsate, bool& phase,
                                           std::initializer_list<const wchar_t*> names, float* results)
    {
        // Returning before the phase flips leaves that one flip to the caller's own pulsate
        // branch.
        if (!machine || !program)
            return false;
        // Tells the program which end of the swing is due: LAST alternates between 1 and 0,
        // starting with 1 when phase is false.
        if (pulsate)
            program->variables[L"LAST"] = StackValue(std::wstring(Toggle(phase) ? L"0" : L"1"));
        return RunProgram(program, names, results);
    }

    // Hands back the phase from before the flip, and callers choose the end of the swing by it.
    bool GUIWindowAnimator::Toggle(bool& phase)
    {
        const bool before = phase;
        phase = !phase;
        return before;
    }

    // The starting phase is a coin toss, so that pulsating animators loaded from the same data
    // need not swing together. It is tossed again on each load while pulsate is on.
    void GUIWindowAnimator::ReadPulsate(const XML::Node& node, bool& pulsate, bool& phase)
    {
        node.GetAttributeValue(pulsate, L"PULSATE");
        if (pulsate)
            phase = GetRandomizer().Next() % 2 == 0;
    }

    // Tries the program first and falls through to the range when it yields no number. With range
    // {0.2, 0.8}, pulsate on and phase false, successive calls give 0.2, 0.8, 0.2; without pulsate
    // each call draws from the range.
    float GUIWindowAnimator::nextTarget(const std::shared_ptr<StackProgram>& which,
                                        const LinearInterpolation<float, float>& motion, bool& phase,
                                        const bool& pulsate, const Range& range)
    {
        if (machine && which)
        {
            // Has to happen before the caller assigns motion.to, so that LAST is still the target
            // of the finished leg.
            setVariable(*which, L"LAST", motion.to);
            setVariable(*which, L"NOW", motion.value);
            float result = 0.0f;
            if (RunProgram(which, {L"NEW"}, &result))
                return result;
        }
        if (pulsate)
        {
            const bool before = Toggle(phase);
            return before ? range[1] : range[0];
        }
        return Random(range);
    }

    float GUIWindowAnimator::NextBlendTarget()
    {
        return nextTarget(blendProgram, blend, blendPhase, blendPulsate, blendRange);
    }

    float GUIWindowAnimator::NextTimingTarget()
    {
        return nextTarget(timeProgram, timing, timingPhase, timingPulsate, timingRange);
    }

    // Starts the next leg once the current one has reached its end, and does nothing before that.
    // Time beyond the end is dropped, so one call finishes at most one leg.
    void GUIWindowAnimator::advance(LinearInterpolation<float, float>& motion, const bool& changeSpeed,
                                    const Range& factor, float (GUIWindowAnimator::*next)())
    {
        if (motion.t < 1.0f)
            return;
        // The new leg begins at the value just reached, which keeps the curve free of jumps.
        motion.from = motion.value;
        motion.t = 0.0f;
        motion.SetPosition(0.0f);
        if (changeSpeed)
            motion.speed = Random(factor);
        motion.to = (this->*next)();
    }

    // Returns the flags of this animator's motion joined with those of its children. Timing runs
    // on the plain dt, blend and motion on the scaled one: dt 0.1 with a timing value of 0.5
    // advances them by 0.05.
    int GUIWindowAnimator::Update(const float& dt)
    {
        timing.Update(dt);
        advance(timing, timingChangeTimeFactor, timingTimeFactor, &GUIWindowAnimator::NextTimingTarget);
        const float scaled = timing.value * dt;
        blend.Update(scaled);
        advance(blend, blendChangeTimeFactor, blendTimeFactor, &GUIWindowAnimator::NextBlendTarget);
        // A timing value of 0 freezes the own motion and the whole subtree. The timing curve was
        // advanced above, so it can still leave 0 in a later update.
        if (scaled == 0.0f)
            return 0;
        int flags = 0;
        // Children get the unscaled dt and apply their own timing, so a parent's timing does not
        // slow them down.
        for (const auto& child : children)
            flags |= child->Update(dt);
        return UpdateMotion(scaled) | flags;
    }

    // Does nothing by default, so a kind that only changes colours can stand in a tree of quad
    // animators without touching the quad. ApplyToColor below does the same for the other kinds.
    void GUIWindowAnimator::ApplyToQuad(QUAD<float>&, const QUAD<float>&, const float&)
    {
    }

    void GUIWindowAnimator::ApplyToColor(ColorRGBA&, const float&)
    {
    }

    namespace
    {
        // Only the blend product is clamped to 0 to 1; factor and the options weight are
        // multiplied in afterwards. A blend of 1.5 with an options blend of 1 clamps to 1, and a
        // factor of 0.5 with a weight of 0.8 then gives 0.4. The weight is looked up by the name
        // of the window's current options, with defaultOptionsBlend when there is no entry.
        float strength(const GUIWindowAnimator& animator, const GUIWindow& window, const float& factor)
        {
            const GUIOptions& options = window.GetCurrentState().options;
            float f = std::max(std::min(animator.blend.value * options.GetAnimatorBlendVerh(0), 1.0f), 0.0f) * factor;
            const auto found = animator.optionsBlend.find(options.GetName());
            return f * (found != animator.optionsBlend.end() ? found->second : animator.defaultOptionsBlend);
        }
    }

    // Strength multiplies on the way down: a parent at 0.5 over a child at 0.5 applies the child
    // at 0.25. Each child changes the quad that its parent and earlier siblings have already
    // changed, while parent stays the fixed reference for relative sizes.
    void GUIWindowAnimator::ApplyToQuadAll(QUAD<float>& quad, const QUAD<float>& parent, const GUIWindow& window,
                                           const float& factor)
    {
        const float f = strength(*this, window, factor);
        if (f <= 0.0f)
            return;
        ApplyToQuad(quad, parent, f);
        for (const auto& child : children)
            child->ApplyToQuadAll(quad, parent, window, f);
    }

    void GUIWindowAnimator::ApplyToColorAll(ColorRGBA& color, const GUIWindow& window, const float& factor)
    {
        // As for quads, a strength of 0 or less also cuts off all children.
        const float f = strength(*this, window, factor);
        if (f <= 0.0f)
            return;
        ApplyToColor(color, f);
        for (const auto& child : children)
            child->ApplyToColorAll(color, window, f);
    }

    // ---- motion of the linear kinds ----

    template <typename Target, int kFlags>
    GUIWindowAnimatorMotion<Target, kFlags>::GUIWindowAnimatorMotion()
    {
        // Restart is left to the constructors of the concrete kinds, because a virtual call from
        // here would not reach their NextTarget.
        motion.running = true;
    }

    // Begins a new motion from Neutral, or from a drawn target with initInMotion. There is no Turn
    // between the two targets, so a mover that starts in motion has both of them at the same
    // angle.
    template <typename Target, int kFlags>
    void GUIWindowAnimatorMotion<Target, kFlags>::Restart()
    {
        motion.speed = Random(speedRange);
        motion.SetPosition(0.0f);
        motion.from = initInMotion ? NextTarget() : Neutral();
        motion.to = NextTarget();
        // from was assigned after SetPosition, so value is set by hand to make a reading before
        // the first Update show the new start.
        motion.value = motion.from;
    }

    // Does not restart the motion. The Load of each concrete kind does that after reading its own
    // ranges, because NextTarget draws from them.
    template <typename Target, int kFlags>
    void GUIWindowAnimatorMotion<Target, kFlags>::Load(const XML::Node& node)
    {
        GUIWindowAnimator::Load(node);
        // TIME_FAKTOR wins over SPEED, and TIME, read last, wins over both. A TIME of "2 4" gives
        // speeds of 0.5 and 0.25.
        const bool hasFactor = node.GetAttribute(L"TIME_FAKTOR") != nullptr;
        ReadTimeFactor(node, L"TIME_FAKTOR", speedRange);
        if (!hasFactor)
            ReadTimeFactor(node, L"SPEED", speedRange);
        std::vector<float> n;
        // Durations: a leg of TIME seconds runs at 1 / TIME.
        if (ReadFloats(node, L"TIME", n) && !n.empty())
            speedRange = {1.0f / n[0], 1.0f / (n.size() > 1 ? n[1] : n[0])};
        node.GetAttributeValue(changeTimeFactor, L"CHANGE_TIME_FAKTOR");
    }

    // Reports kFlags on every call, whether or not a leg ended. At the end of a leg the point
    // reached becomes the new start, and time beyond the end is dropped.
    template <typename Target, int kFlags>
    int GUIWindowAnimatorMotion<Target, kFlags>::UpdateMotion(const float& scaledTime)
    {
        motion.Update(scaledTime);
        if (motion.t < 1.0f)
            return kFlags;
        motion.from = motion.value;
        motion.t = 0.0f;
        motion.SetPosition(0.0f);
        // Turn goes before NextTarget, so that a mover's next target already lies at the new
        // angle.
        Turn();
        if (changeTimeFactor)
            motion.speed = Random(speedRange);
        motion.to = NextTarget();
        return kFlags;
    }

    // The member definitions stand in this source file, so each combination a kind derives from
    // has to be instantiated here, or other files will not link.
    template class GUIWindowAnimatorMotion<Vector4, 1>;
    template class GUIWindowAnimatorMotion<float, 1>;
    template class GUIWindowAnimatorMotion<cml::vector2f, 1>;
    template class GUIWindowAnimatorMotion<Vector4, 2>;

    // ---- Catmull-Rom ----

    template <typename Linear>
    void GUIWindowCatmull<Linear>::RestartCurve()
    {
        // The curve runs between points 1 and 2, with points 0 and 3 shaping its ends. Without
        // initInMotion the first two points are both Neutral, so the motion leaves from rest. Turn
        // between the points gives a mover a new angle for each.
        for (int i = 0; i < 2; ++i)
        {
            points[i] = this->initInMotion ? this->NextTarget() : this->Neutral();
            this->Turn();
        }
        points[2] = this->NextTarget();
        this->Turn();
        points[3] = this->NextTarget();
        segmentSpeed = GUIWindowAnimator::Random(this->speedRange);
    }

    // The curve's points depend on the ranges and programs that Linear::Load reads, so they are
    // drawn after it.
    template <typename Linear>
    void GUIWindowCatmull<Linear>::Load(const XML::Node& node)
    {
        Linear::Load(node);
        RestartCurve();
    }

    // Replaces the linear stepping altogether: only segment moves. At a speed of 0.5 a scaled step
    // of 0.1 adds 0.05, so a segment takes about 20 such updates.
    template <typename Linear>
    int GUIWindowCatmull<Linear>::UpdateMotion(const float& scaledTime)
    {
        const int flags = Linear::kMotionFlags;
        segment += scaledTime * segmentSpeed;
        if (segment < 1.0f)
            return flags;
        // The overshoot is dropped: one step never moves on by more than one point.
        segment = 0.0f;
        this->Turn();
        if (this->changeTimeFactor)
            segmentSpeed = GUIWindowAnimator::Random(this->speedRange);
        // Shifts the window by one point: A B C D becomes B C D E. The curve ran from B to C and
        // now runs from C to D, so it goes on from the point it had reached.
        points[0] = points[1];
        points[1] = points[2];
        points[2] = points[3];
        points[3] = this->NextTarget();
        return flags;
    }

    // Gives points[1] at segment 0 and nears points[2] towards 1, which is why the shift in
    // UpdateMotion joins the segments smoothly.
    template <typename Linear>
    typename GUIWindowCatmull<Linear>::Target GUIWindowCatmull<Linear>::Current() const
    {
        return CurveMath::CatmullRom(points[0], points[1], points[2], points[3], segment);
    }

    // A new curved kind needs its line here as well, for the same linking reason as above.
    template class GUIWindowCatmull<GUIWindowMoverLinear>;
    template class GUIWindowCatmull<GUIWindowRotatorLinear>;
    template class GUIWindowCatmull<GUIWindowScalerLinear>;
    template class GUIWindowCatmull<GUIWindowColorLinear>;

    // ---- mover ----

    GUIWindowMoverLinear::GUIWindowMoverLinear()
    {
        // The angle must be drawn before Restart, which computes its targets from it.
        angle = Random(angleStart);
        Restart();
    }

    GUIWindowMoverLinear::GUIWindowMoverLinear(const GUIWindowMoverLinear& other) = default;

    // The caller owns the returned object; the copy constructor of the base and CreateFrom put it
    // straight into a shared_ptr. RestartCopy gives it a path of its own instead of the source's.
    GUIWindowMoverLinear* GUIWindowMoverLinear::Clone() const
    {
        auto* copy = new GUIWindowMoverLinear(*this);
        copy->RestartCopy();
        return copy;
    }

    void GUIWindowMoverLinear::RestartCopy()
    {
        motion.speed = Random(speedRange);
        angle = Random(angleStart);
        Restart();
    }

    // Adds to the current angle, so each heading is relative to the last one: from 30 with a fixed
    // delta of 90 come 120, 210 and so on. The angle is in degrees.
    void GUIWindowMoverLinear::Turn()
    {
        angle += Random(angleDelta);
    }

    void GUIWindowMoverLinear::Load(const XML::Node& node)
    {
        GUIWindowAnimatorMotion::Load(node);
        // These ranges go through ReadTimeFactor, so a single number fixes the angle or distance
        // instead of spreading it down to 0.
        ReadTimeFactor(node, L"WINKEL_START", angleStart);
        ReadTimeFactor(node, L"WINKEL_DELTA", angleDelta);
        ReadTimeFactor(node, L"DISTANCE", distance);
        ReadTimeFactor(node, L"DISTANCE_REL", distanceRel);
        // The base Load leaves the angle alone, so it is drawn again from the range just read,
        // before Restart uses it.
        angle = Random(angleStart);
        Restart();
    }

    // Packs an absolute offset into the first two components and one relative to the parent's size
    // into the last two. Angle 0 points along +y and 90 along -x: at 90 degrees a distance of 10
    // gives about (-10, 0). A program supplies all four numbers itself and bypasses angle and
    // distances.
    Vector4 GUIWindowMoverLinear::NextTarget()
    {
        float r[4];
        if (RunProgram(program, {L"X_ABS", L"Y_ABS", L"X_REL", L"Y_REL"}, r))
            return Vector4(r[0], r[1], r[2], r[3]);
        const float dA = Random(distance);
        const float dR = Random(distanceRel);
        const float theta = angle * kDegToRad;
        return Vector4(-std::sin(theta) * dA, std::cos(theta) * dA, -std::sin(theta) * dR, std::cos(theta) * dR);
    }

    void GUIWindowMoverLinear::ApplyToQuad(QUAD<float>& quad, const QUAD<float>& parent, const float& factor)
    {
        const Vector4 v = Current();
        // Opposite edges are averaged because a quad need not be a rectangle. With an absolute x
        // of 10, a relative x of 0.5, a width of 200 and factor 0.5, the shift is (10 + 100) * 0.5
        // = 55.
        const float w = (parent.GetEdgeLength(0) + parent.GetEdgeLength(2)) * 0.5f;
        const float h = (parent.GetEdgeLength(1) + parent.GetEdgeLength(3)) * 0.5f;
        const cml::vector2f d((v[0] + v[2] * w) * factor, (v[1] + v[3] * h) * factor);
        // Corners left out of animateVertex stay put, so a partial mask distorts the quad instead
        // of moving it.
        for (int i = 0; i < 4; ++i)
            if (animateVertex & kCornerBits[i])
                corner(quad, i) += d;
    }

    // ---- rotator ----

    GUIWindowRotatorLinear::GUIWindowRotatorLinear()
    {
        Restart();
    }

    GUIWindowRotatorLinear* GUIWindowRotatorLinear::Clone() const
    {
        auto* copy = new GUIWindowRotatorLinear(*this);
        copy->RestartCopy();
        return copy;
    }

    // Draws only the speed and the starting point again, without a full Restart, so motion.to is
    // not replaced here.
    void GUIWindowRotatorLinear::RestartCopy()
    {
        motion.speed = Random(speedRange);
        motion.from = initInMotion ? NextTarget() : Neutral();
    }

    void GUIWindowRotatorLinear::Load(const XML::Node& node)
    {
        GUIWindowAnimatorMotion::Load(node);
        std::vector<float> n;
        if (ReadFloats(node, L"ROTATION", n) && !n.empty())
        {
            // The four numbers are kept so that 0 and 2 bound one end of a pulsating swing and 1
            // and 3 the other. "10 20" becomes {10, 20, 10, 20} and swings exactly between 10 and
            // 20; "10 20 15 25" swings between 10 to 15 and 20 to 25. A single "30" is paired with
            // 0.
            if (n.size() <= 2)
            {
                const float b = n.size() > 1 ? n[1] : 0.0f;
                rotationRange = {n[0], b, n[0], b};
            }
            else
                rotationRange = {n[0], n[1], n[2], n.size() > 3 ? n[3] : n[2]};
        }
        if (ReadFloats(node, L"ROTATION_CENTER_REL", n))
            rotationCenterRel = vector2(n);
        if (ReadFloats(node, L"ROTATION_CENTER_ABS", n))
            rotationCenterAbs = vector2(n);
        // The phase has to be settled before Restart, which flips it as it picks its targets.
        ReadPulsate(node, pulsate, phase);
        Restart();
    }

    float GUIWindowRotatorLinear::NextTarget()
    {
        float result = 0.0f;
        if (RunKindProgram(pulsate, phase, {L"ROT"}, &result))
            return result;
        if (pulsate)
        {
            const bool before = Toggle(phase);
            return before ? Random({rotationRange[1], rotationRange[3]}) : Random({rotationRange[0], rotationRange[2]});
        }
        // Without pulsate only the first two numbers matter; the third and fourth are ignored.
        return Random({rotationRange[0], rotationRange[1]});
    }

    void GUIWindowRotatorLinear::ApplyToQuad(QUAD<float>& quad, const QUAD<float>&, const float& factor)
    {
        // The strength scales the angle itself, so 90 degrees at factor 0.5 turns by 45.
        const float radians = Current() * factor * kDegToRad;
        // The centre is taken from the quad as earlier animators left it, so the pivot travels
        // with a window that has already been moved.
        const cml::vector2f centre = quad.GetPoint(rotationCenterRel) + rotationCenterAbs;
        // 15 is all four corner bits together, so the quad can be turned in place. For a partial
        // mask a copy is turned and only the chosen corners are taken over.
        if (animateVertex == 15)
        {
            quad.Transform(nullptr, &centre, radians, nullptr);
            return;
        }
        QUAD<float> moved = quad;
        moved.Transform(nullptr, &centre, radians, nullptr);
        writeBack(quad, moved, animateVertex);
    }

    // ---- scaler ----

    GUIWindowScalerLinear::GUIWindowScalerLinear()
    {
        Restart();
    }

    GUIWindowScalerLinear* GUIWindowScalerLinear::Clone() const
    {
        auto* copy = new GUIWindowScalerLinear(*this);
        copy->RestartCopy();
        return copy;
    }

    void GUIWindowScalerLinear::Load(const XML::Node& node)
    {
        GUIWindowAnimatorMotion::Load(node);
        node.GetAttributeValue(scaleUniform, L"SCALE_UNIFORM");
        ReadPulsate(node, pulsate, phase);
        node.GetAttributeValue(scaleLocalAxis, L"SCALE_LOCAL_AXIS");
        std::vector<float> n;
        // Missing numbers repeat the one before: "1 2" gives {1, 2, 2, 2}. The list is not empty
        // here, so index 0 always takes n[0] and i - 1 never goes below 0.
        if (ReadFloats(node, L"SCALE_REL", n) && !n.empty())
            for (size_t i = 0; i < 4; ++i)
                scaleRel[i] = i < n.size() ? n[i] : scaleRel[i - 1];
        if (ReadFloats(node, L"SCALE_CENTER", n))
            scaleCenter = vector2(n);
        if (ReadFloats(node, L"SCALE_CENTER_REL", n))
            scaleCenterRel = vector2(n);
        Restart();
    }

    cml::vector2f GUIWindowScalerLinear::NextTarget()
    {
        float r[2];
        if (RunKindProgram(pulsate, phase, {L"X", L"Y"}, r))
            return cml::vector2f(r[0], r[1]);
        // The first two numbers are x and y at one end of the range, the last two x and y at the
        // other.
        const auto& s = scaleRel;
        if (pulsate)
        {
            const bool before = Toggle(phase);
            return before ? cml::vector2f(s[2], s[3]) : cml::vector2f(s[0], s[1]);
        }
        // One draw serves both axes, which keeps them at the same fraction of their ranges: {1, 1,
        // 2, 3} at 0.5 gives (1.5, 2).
        if (scaleUniform)
        {
            const float l = Random({0.0f, 1.0f});
            return cml::vector2f(s[0] + (s[2] - s[0]) * l, s[1] + (s[3] - s[1]) * l);
        }
        // Both draws come from the shared generator, y first; swapping them would change which
        // number each axis gets.
        const float y = Random({s[1], s[3]});
        const float x = Random({s[0], s[2]});
        return cml::vector2f(x, y);
    }

    void GUIWindowScalerLinear::ApplyToQuad(QUAD<float>& quad, const QUAD<float>&, const float& factor)
    {
        const cml::vector2f v = Current();
        // Blends from no scaling towards the full scale: factor 0.25 with a scale of 3 gives 0.75
        // + 0.75 = 1.5, and factor 0 gives exactly 1.
        const cml::vector2f scale(factor * v[0] + (1.0f - factor), factor * v[1] + (1.0f - factor));
        const cml::vector2f centre = quad.GetPoint(scaleCenterRel) + scaleCenter;
        if (!scaleLocalAxis)
        {
            // Scales along the coordinate axes, whatever the rotation of the quad, on a copy so
            // that unselected corners keep their place.
            QUAD<float> moved = quad;
            moved.Transform(&scale, &centre, nullptr, 0.0f, nullptr);
            writeBack(quad, moved, animateVertex);
            return;
        }
        // The centre in the quad's own coordinates gives the points where the lines through it
        // meet the four edges. They are stored as values before the loop, because the loop changes
        // the corners they come from.
        const cml::vector2f uv = quad.GetUV(centre);
        const cml::vector2f top = quad.GetPoint(cml::vector2f(uv[0], 0.0f));
        const cml::vector2f bottom = quad.GetPoint(cml::vector2f(uv[0], 1.0f));
        const cml::vector2f left = quad.GetPoint(cml::vector2f(0.0f, uv[1]));
        const cml::vector2f right = quad.GetPoint(cml::vector2f(1.0f, uv[1]));
        // Both tables follow the corner order P0 to P3: the point on the corner's top or bottom
        // edge, and the point on its left or right edge.
        const cml::vector2f* horizontal[4] = {&top, &top, &bottom, &bottom};
        const cml::vector2f* vertical[4] = {&left, &right, &right, &left};
        for (int i = 0; i < 4; ++i)
        {
            if (!(animateVertex & kCornerBits[i]))
                continue;
            cml::vector2f& p = corner(quad, i);
            const cml::vector2f& hp = *horizontal[i];
            const cml::vector2f& vp = *vertical[i];
            // Ends midway between two results: the corner scaled along its top or bottom edge by
            // x, and along its left or right edge by y. This follows the edges of a rotated or
            // skewed quad.
            p = (hp + (p - hp) * scale[0]) * 0.5f + (vp + (p - vp) * scale[1]) * 0.5f;
        }
    }

    // ---- colour ----

    GUIWindowColorLinear::GUIWindowColorLinear()
    {
        Restart();
    }

    // A copy starts from a fresh motion with no connections.
    GUIWindowColorLinear::GUIWindowColorLinear(const GUIWindowColorLinear& other)
        : GUIWindowAnimatorMotion(other), colorMin(other.colorMin), colorMax(other.colorMax), pulsate(other.pulsate),
          phase(other.phase), digital(other.digital)
    {
        // Replaces the motion that the base copy took over, so the running flag has to be set
        // again.
        motion = LinearInterpolation<Vector4, float>();
        motion.running = true;
    }

    GUIWindowColorLinear* GUIWindowColorLinear::Clone() const
    {
        auto* copy = new GUIWindowColorLinear(*this);
        copy->RestartCopy();
        return copy;
    }

    void GUIWindowColorLinear::Load(const XML::Node& node)
    {
        GUIWindowAnimatorMotion::Load(node);
        node.GetAttributeValue(digital, L"DIGITAL");
        std::vector<Vector4> c = readColors(node, L"COLOR");
        // One colour in COLOR fixes both ends to it, and a second colour replaces the upper end.
        // COLOR_MIN and COLOR_MAX are read afterwards and override their own end, each taking one
        // colour or a pair to draw between.
        if (!c.empty())
            colorMin = colorMax = {c[0], c[0]};
        if (c.size() > 1)
            colorMax = {c[1], c[1]};
        c = readColors(node, L"COLOR_MIN");
        if (!c.empty())
            colorMin = {c[0], c.size() > 1 ? c[1] : c[0]};
        c = readColors(node, L"COLOR_MAX");
        if (!c.empty())
            colorMax = {c[0], c.size() > 1 ? c[1] : c[0]};
        ReadPulsate(node, pulsate, phase);
        Restart();
    }

    Vector4 GUIWindowColorLinear::NextTarget()
    {
        float r[4];
        if (RunKindProgram(pulsate, phase, {L"R", L"G", L"B", L"A"}, r))
            return Vector4(r[0], r[1], r[2], r[3]);
        const Vector4& a = colorMin[0];
        const Vector4& b = colorMin[1];
        const Vector4& c = colorMax[0];
        const Vector4& d = colorMax[1];
        // Without pulsate the draw spans from the first minimum to the second maximum and the two
        // colours between are not used. One random number serves all four channels, so the result
        // lies on the straight line between the two colours.
        if (!pulsate)
            return a + (d - a) * Random({0.0f, 1.0f});
        const bool before = Toggle(phase);
        const float l = Random({0.0f, 1.0f});
        // Pulsating alternates between a draw from the minimum pair and one from the maximum pair;
        // a phase of false picks the maximum pair first.
        return before ? a + (b - a) * l : c + (d - c) * l;
    }

    void GUIWindowColorLinear::ApplyToColor(ColorRGBA& color, const float& factor)
    {
        const Vector4 q = digital ? Stepped() : Current();
        // Each channel is multiplied by a value between 1 and the animated colour. With factor 0.5
        // and a red of 0.5 the multiplier is 0.25 + 0.5 = 0.75, so a red of 0.8 becomes 0.6. Since
        // colours multiply, several animators in a tree combine instead of replacing one another.
        const float keep = 1.0f - factor;
        color.r *= factor * q[0] + keep;
        color.g *= factor * q[1] + keep;
        color.b *= factor * q[2] + keep;
        color.a *= factor * q[3] + keep;
    }
}
