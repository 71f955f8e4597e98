#pragma once

#include <QTest>

#include "util/Result.h"

// QVERIFY for a Result: a failure fails the test with the failure's own text.
#define QVERIFY_RESULT(expression)                                           \
    do {                                                                     \
        const auto verifiedResult = (expression);                            \
        QVERIFY2(verifiedResult, qPrintable(verifiedResult.failure().text)); \
    } while (false)
