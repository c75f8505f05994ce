// Notes for each show of a watched widget whether it was shown without activation.
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <vector>

class ShowWatch : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            log.push_back(static_cast<QWidget*>(o)->testAttribute(Qt::WA_ShowWithoutActivating));
        return false;
    }
    std::vector<bool> log;
};
