#include "params/MediaParam.h"

#include <algorithm>

MediaParam::~MediaParam()
{
    DetachAll();
}

void MediaParam::Edit(DS_IOF_Item*, MediaControl*) {}

void MediaParam::AttachControl(MediaControl* control)
{
    if (control) controls_.push_back(control);
}

void MediaParam::RemoveControl(MediaControl* control)
{
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

void MediaParam::NotifyControls(MediaControl* sender)
{
    // Indexed walk: a control attached by a notified control is reached, and the
    // vector may grow without invalidating the walk.
    for (size_t i = 0; i < controls_.size(); ++i) {
        MediaControl* control = controls_[i];
        if (control != sender) control->OnChange(sender);
    }
}

void MediaParam::DetachAll()
{
    // Taken out first, so a control that unlinks itself from Detach finds nothing to edit.
    std::vector<MediaControl*> controls;
    controls.swap(controls_);
    for (MediaControl* control : controls) control->Detach();
}
