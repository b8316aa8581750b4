/*
 * A toolbar action that can be placed in several toolbars or menus, each placement getting its own
 * label and combo from createWidget. The action holds the item list and the chosen key and pushes
 * both to every combo it made. A choice in any combo becomes the action's key, is copied to the
 * other combos and is emitted as projectChosen. A combo that has since been destroyed is null in
 * combos_ and is skipped.
 */
#include "schedule/ProjectSelector.h"

#include <QHBoxLayout>
#include <QLabel>

ProjectSelectorAction::ProjectSelectorAction(QObject* parent)
    : QWidgetAction(parent) {
    setText(tr("Pro&ject:"));
    setStatusTip(tr("Project:"));
    setToolTip(tr("Project:"));
}

QWidget* ProjectSelectorAction::createWidget(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* lay = new QHBoxLayout(box);
    lay->setContentsMargins(4, 1, 4, 1);
    auto* label = new QLabel(tr("Pro&ject:"), box);
    auto* combo = new LookupCombo(box);
    combo->setObjectName(QStringLiteral("cmbProject"));
    combo->setFixedWidth(kComboWidth);
    combo->setDropDownRows(kDropDownRows);
    combo->setToolTip(toolTip());
    combo->setStatusTip(statusTip());
    label->setBuddy(combo);
    lay->addWidget(label);
    lay->addWidget(combo);
    // A new placement starts with the list and the choice the action already holds.
    combo->setItems(items_);
    combo->setKeyValue(key_);
    // Going through setKeyValue keeps every other placement in step before listeners hear of the
    // choice.
    connect(combo, &LookupCombo::keyChosen, this, [this](int key) {
        setKeyValue(key);
        emit projectChosen(key);
    });
    combos_.append(combo);
    return box;
}

void ProjectSelectorAction::setItems(const QList<LookupCombo::Item>& items) {
    items_ = items;
    for (const auto& c : combos_)
        if (c) {
            c->setItems(items_);
            // Setting the items can change what a combo shows, so the held key is applied again.
            c->setKeyValue(key_);
        }
}

void ProjectSelectorAction::setKeyValue(int key) {
    key_ = key;
    for (const auto& c : combos_)
        if (c && c->keyValue() != key)
            c->setKeyValue(key);
}

// Returns an empty string when the key matches no item.
QString ProjectSelectorAction::shownName() const {
    for (const auto& item : items_)
        if (item.first == key_)
            return item.second;
    return {};
}

QList<LookupCombo*> ProjectSelectorAction::combos() const {
    QList<LookupCombo*> out;
    for (const auto& c : combos_)
        if (c)
            out << c;
    return out;
}
