#include "app/win32/ControlDescription.h"

#include <initguid.h>
#include <oleacc.h>

ControlDescription::ControlDescription() = default;

ControlDescription::~ControlDescription()
{
    if (services_ != nullptr) services_->Release();
}

void ControlDescription::Set(HWND control, const std::wstring& description)
{
    if (control == nullptr) return;
    if (call_) call_(control, description);
    else Annotate(control, description);
    ::NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, control, OBJID_CLIENT, CHILDID_SELF);
}

void ControlDescription::Annotate(HWND control, const std::wstring& description)
{
    if (!triedServices_) {
        triedServices_ = true;
        void* made = nullptr;
        if (SUCCEEDED(::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                         &made)))
            services_ = static_cast<IAccPropServices*>(made);
    }
    if (services_ == nullptr) return;
    if (description.empty())
        services_->ClearHwndProps(control, OBJID_CLIENT, CHILDID_SELF, &PROPID_ACC_DESCRIPTION, 1);
    else
        services_->SetHwndPropStr(control, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_DESCRIPTION, description.c_str());
}
