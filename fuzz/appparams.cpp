// Application-parameter files ("app_params*.app", the APP_PARAMS section of "Init.ini") and the
// LOG_PARAMS section: read into fresh application parameters and into the log's settings, which
// are put back afterwards.
#include "FuzzSupport.h"

#include "engine/engine/app/ApplicationParams.h"
#include "engine/engine/debug/Log.h"
#include "engine/engine/xml/XMLNode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Prepare();
    Engine::XML::Node root;
    if (!FuzzSupport::ReadDocument(data, size, root))
        return 0;

    Engine::ApplicationParams params;
    params.Load(root);
    if (const Engine::XML::Node* section = root.GetChild(L"APP_PARAMS", -1, false))
        params.Load(*section);
    params.GetSavePath();

    const FuzzSupport::GlobalSettingsGuard guard;
    Engine::Log::LoadParams(root);
    if (const Engine::XML::Node* section = root.GetChild(L"LOG_PARAMS", -1, false))
        Engine::Log::LoadParams(*section);
    return 0;
}
