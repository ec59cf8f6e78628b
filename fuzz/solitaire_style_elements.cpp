// The card table's STYLE and GAMESTYLE elements: the input's root element is read as a table style
// and as a game style, and so is each of its STYLE and GAMESTYLE children. Every score event is
// then booked with the multiplier applied and without, and the style is moved through the style
// parameter; the style's own parameter must stay as it was read.
#include "FuzzSupport.h"

#include "engine/engine/xml/XMLNode.h"
#include "game/solitaire/table/GameStyle.h"
#include "game/solitaire/table/Style.h"

#include <cstring>

namespace
{
    void Exercise(const Engine::XML::Node& element)
    {
        Solitaire::Style style(element);
        const float param = style.param;
        for (const float p : {0.0f, 0.5f, 1.0f})
            style.ApplyStyleParam(p);
        FuzzSupport::Check(std::memcmp(&param, &style.param, sizeof param) == 0, "the style parameter stays");

        Solitaire::GameStyle gameStyle(element);
        for (const bool apply : {true, false})
            for (int event = -1; event <= Solitaire::ScoreEvent::ENDE; ++event)
                gameStyle.GetScore(event, apply);
        FuzzSupport::Check(gameStyle.GetComboLength() <= gameStyle.GetLongestCombo(), "the longest combo is a record");
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    Engine::XML::Node root;
    if (!FuzzSupport::ReadDocument(data, size, root))
        return 0;
    Exercise(root);
    for (const wchar_t* name : {L"STYLE", L"GAMESTYLE"})
        for (const Engine::XML::Node* element : root.GetChildren(name, false))
            Exercise(*element);
    return 0;
}
