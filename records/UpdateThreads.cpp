/*
 * Decides by thread id whether a device call is part of the running update. The phase goes from
 * Idle to Request to Worker and back, and one mutex guards it together with both thread ids.
 * RequestMovesHere and WorkerStarts change nothing outside the Request phase.
 */
#include "records/UpdateThreads.h"

void UpdateThreads::RequestStarts()
{
    std::lock_guard lock(mutex_);
    phase_ = Phase::Request;
    requester_ = std::this_thread::get_id();
    worker_.reset();
}

void UpdateThreads::RequestMovesHere()
{
    std::lock_guard lock(mutex_);
    if (phase_ == Phase::Request) requester_ = std::this_thread::get_id();
}

void UpdateThreads::WorkerStarts()
{
    std::lock_guard lock(mutex_);
    if (phase_ == Phase::Request) phase_ = Phase::Worker;
}

void UpdateThreads::Ends()
{
    std::lock_guard lock(mutex_);
    phase_ = Phase::Idle;
    worker_.reset();
}

bool UpdateThreads::CallBelongs()
{
    std::lock_guard lock(mutex_);
    const std::thread::id self = std::this_thread::get_id();
    switch (phase_) {
    case Phase::Idle:
        return false;
    case Phase::Request:
        return self == requester_;
    case Phase::Worker:
        // The first caller other than the requester becomes the worker until Ends; from then on
        // other threads get false.
        if (!worker_ && self != requester_) worker_ = self;
        return worker_ && self == *worker_;
    }
    return false;
}

bool UpdateThreads::Active()
{
    std::lock_guard lock(mutex_);
    return phase_ != Phase::Idle;
}
