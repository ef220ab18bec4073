#pragma once

#include "db/PersistentRecord.h"

// An exchange-card scenario: how returned exchange-card items are checked and how cards carry the item.
class ChangeCardScenario : public PersistentRecord {
    TAMEIO_RECORD(ChangeCardScenario)
public:
    TAMEIO_TEXT(code, setCode)
    TAMEIO_TEXT(descr, setDescr)
    TAMEIO_INT(type_of_check, setType_of_check)
    TAMEIO_INT(type_of_barcode, setType_of_barcode)

    // The scenario the logged-in store names; nullptr when it names none or an unknown one.
    static std::shared_ptr<ChangeCardScenario> cachedChangeCardScenario();
};

// The exchange-card settings of one document code.
class ChangeCardScenarioPerDoc : public PersistentRecord {
    TAMEIO_RECORD(ChangeCardScenarioPerDoc)
public:
    TAMEIO_TEXT(doccode, setDoccode)
    TAMEIO_TEXT(changecard_scenario, setChangecard_scenario)
    TAMEIO_INT(allows_return, setAllows_return)
    TAMEIO_INT(allows_issue, setAllows_issue)

    // nullptr for an empty code or a code without settings.
    static std::shared_ptr<ChangeCardScenarioPerDoc> cachedChangeCardScenariosForDocCode(const QString& doccode);
};

// The change-card scenario of an item category (item.changecard_categ): lines of its items give cards.
class ChangeCardScenarioPerCategory : public PersistentRecord {
    TAMEIO_RECORD(ChangeCardScenarioPerCategory)
public:
    TAMEIO_TEXT(changecard_categ, setChangecard_categ)
    TAMEIO_TEXT(changecard_scenario, setChangecard_scenario)

    // nullptr for an empty category or one without a row.
    static std::shared_ptr<ChangeCardScenarioPerCategory> cachedChangeCardScenarioForCateg(const QString& categ);
};
