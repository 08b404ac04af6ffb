#include "records/UpdateRecording.h"

#include "records/RecordText.h"

UpdateRecording::UpdateRecording(HidBackend& devices, WindowServices& services, RecordStore store)
    : debugOutput_(services),
      store_(std::move(store)),
      recorder_(
          ThisTool(), [&services] { return services.UserUiLanguage(); },
          [this](const UpdateRecord& record) { Keep(record); }),
      backend_(devices, recorder_),
      services_(services, recorder_)
{
}

void UpdateRecording::Keep(const UpdateRecord& record)
{
    std::string error;
    if (!store_.Save(RecordText(record), error)) debugOutput_.DebugOutput("the update's record was not kept: " + error);
}

ToolIdentity ThisTool()
{
#ifdef _WIN32
    return {CORVANE_VERSION, "windows"};
#else
    return {CORVANE_VERSION, "linux"};
#endif
}
