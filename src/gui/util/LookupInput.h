#pragma once

#include <QString>
#include <QtPlugin>

// An input whose text comes from a list (the lookup combo). The window helpers reach it through
// this interface, so the helpers below the controls need not know the control itself.
class LookupInput {
public:
    virtual ~LookupInput() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
};

#define LookupInput_iid "carrental.LookupInput"
Q_DECLARE_INTERFACE(LookupInput, LookupInput_iid)
