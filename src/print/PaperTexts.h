#pragma once

#include <QString>

#include "print/Papers.h"
#include "util/Result.h"

// What a paper prints is bounded, so that laying one out is short work: a contract carries a few
// pages of terms, a remark of a page, and lines for the rest. A text beyond its bound is refused
// with its name, never cut or laid out for minutes.
namespace papertexts {

inline constexpr qsizetype kMaxLine = 200;     // a name, a number, an address, the shop's own
inline constexpr qsizetype kMaxNote = 4000;    // a remark, the car's condition, the fee lines
inline constexpr qsizetype kMaxTerms = 20000;  // the rental terms, in characters
inline constexpr qint64 kMaxTermsBytes = 256 * 1024;  // the terms file, before it is decoded

inline const QString kTooLongMessage =
    QStringLiteral("%1过长(%2 字),纸张最多打印 %3 字,请缩短后再打印。");

// Every text of the paper within its bound, or the first that is not, named.
Result<> check(const ContractPaper& paper);
Result<> check(const ReceiptPaper& paper);
Result<> check(const HoldReleasePaper& paper);

// The text as typed, without the controls that would reorder it when printed (embeddings,
// overrides, isolates and directional marks): "‮abc‬" prints as "abc", not "cba".
QString withoutDirectionControls(QString text);

}  // namespace papertexts
