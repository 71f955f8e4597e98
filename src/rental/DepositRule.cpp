#include "rental/DepositRule.h"

DepositDecision depositToCollect(const std::optional<Money>& typed, Money coverAmount) {
    const Money collected = typed.value_or(Money());
    if (collected < coverAmount) return {coverAmount, true};
    return {collected, false};
}
