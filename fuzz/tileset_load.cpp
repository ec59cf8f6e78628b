// A tile-set file as the settings load it: the bytes written as "input.tset" and named by the list
// node's STEINSET_FILE, loaded into fresh settings (whose texture manager the renderer makes), then
// every lookup the levels and the drawer make of the active set, and the set switched off and on.
// Texture names may find the textures of "fixture.tex".
#include "MahjonggFuzzFixture.h"

#include "game/mahjongg/board/SteinSet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MahjonggFuzz::Prepare();
    FuzzSupport::ScratchFolder::Get().Write("input.tset", FuzzSupport::Bytes(data, size));
    Engine::XML::Node list;
    list.Deserialize(L"<STEINSETS MAX_SLICES=\"2 4\"><STEINSET_FILE FILE_NAME=\"input.tset\"/></STEINSETS>", false,
                     true);
    const auto settings = MahjonggFuzz::MakeSettings();
    settings->LoadSteinSets(list);
    if (!settings->HasSteinSet())
        return 0;
    Mahjongg::SteinSet* const set = settings->GetSteinSet();
    FuzzSupport::Check(set->GetTypes().size() == set->GetTypesByName().size(), "every type once, by name and in order");
    std::vector<Mahjongg::SteinSet::TypPtr> matching;
    for (size_t index = 0; index < set->GetTypes().size(); ++index)
    {
        const Mahjongg::SteinSet::TypPtr& type = set->GetTypes()[index];
        FuzzSupport::Check(set->GetTypAt(index) == type && set->GetTyp(type->GetName()) == type,
                           "a type is found by name and index");
        FuzzSupport::Check(type->IsMatching(type->GetName()), "a type pairs with itself");
        set->GetMatchingTypes(matching, type, true);
        FuzzSupport::Check(matching.size() % 2 == 0 && !matching.empty(), "the deal's pool is even and never empty");
        FuzzSupport::Check(set->GetRandomMatchingTyp(type) != nullptr, "a type finds a partner");
        for (int kind = -1; kind <= 4; ++kind)
        {
            type->GetTexture(kind);
            type->GetPrecapTexture(kind);
        }
    }
    for (int kind = -1; kind <= 4; ++kind)
        for (const float t : {-1.0f, 0.0f, 0.3f, 0.5f, 1.0f, 2.0f})
        {
            set->GetSliceTexture(kind, false, t);
            set->GetSliceTexture(kind, true, t);
        }
    for (const bool reversed : {false, true})
    {
        float last = 0.0f;
        for (const Mahjongg::DepthSlice& slice : set->GetSlices(0, reversed))
        {
            FuzzSupport::Check(slice.start == last && slice.endAt >= slice.start, "side slices follow one another");
            last = slice.endAt;
        }
    }
    set->SetActive(false);
    set->SetActive(true);
    settings->SetQuality(0.5f);
    return 0;
}
