#pragma once

#include "data/SchemaUpgrade.h"

// The check before the step that adds the bookings: on PostgreSQL the rule that keeps two open
// bookings of one car apart needs the btree_gist extension. Where the login may not create it,
// the extension and the rule are left out and the administrator is told; the program's own
// check in the booking's transaction still holds for its desks.
Result<StepPlan> planBookingTable(Database& db, const SchemaReport& report);
