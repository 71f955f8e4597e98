#include "rental/ReturnPricing.h"

#include "rental/FeeLookup.h"

ReturnQuote ReturnPricing::quote(const ReturnInput& input) {
    ReturnQuote q;
    FeeLookup lookup(m_db);
    q.fee = lookup.price(input.period);
    if (!q.fee.ok()) {
        q.failure = q.fee.failure;
        return q;
    }
    q.lines = q.fee.lines();
    const Result<StoredAmount> overtimePrice = lookup.overtimePrice(input.period.plate);
    if (!overtimePrice) {
        q.failure = overtimePrice.failure();
        return q;
    }
    q.settlement =
        settleReturn(q.fee.discountedFee, input.depositCollected, *overtimePrice, input.charges);
    q.lines += q.settlement.lines();
    q.ok = true;
    return q;
}
