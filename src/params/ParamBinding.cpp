/*
 * Destroys the listeners before an owned target, whose methods they call.
 */
#include "params/ParamBinding.h"

ParamBindingList::~ParamBindingList()
{
    for (std::unique_ptr<MediaControl>& listener : listeners_) listener.reset();
    listeners_.clear();
    if (ownsTarget_ && target_ && deleteTarget_) deleteTarget_(target_);
}
