#pragma once

#include <optional>

#include "rental/Money.h"

// The deposit a contract stores: what the clerk typed, raised to the cover amount (car deposit
// plus discounted fee) when it is below it. Nothing typed, or no number, counts as 0.
struct DepositDecision {
    Money deposit;
    bool raised = false;  // the clerk is told that the typed deposit was too low
};

DepositDecision depositToCollect(const std::optional<Money>& typed, Money coverAmount);
