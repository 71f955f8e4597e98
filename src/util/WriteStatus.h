#pragma once

#include "util/Messages.h"
#include "util/Result.h"

// How a service's write that the database stopped ends, for any status with an `outcome` that
// has Busy and DatabaseError and a `failure`: Busy with its own message when other desks kept the
// database locked, DatabaseError with the driver's text otherwise ("数据库操作失败。" when the
// driver gave none).
template <typename Status>
Status failedWrite(const Failure& failure) {
    using Outcome = decltype(Status::outcome);
    Status status;
    if (failure.kind == Failure::Kind::Busy) {
        status.outcome = Outcome::Busy;
        status.failure = {msg::kDatabaseBusy, Failure::Kind::Busy};
    } else {
        status.outcome = Outcome::DatabaseError;
        status.failure = {failure.text.isEmpty() ? msg::kDatabaseFailed : failure.text,
                          failure.kind};
    }
    return status;
}
