-- The change-card scenario of an item category (item.changecard_categ): a sold line of such an item gives
-- one change card per unit when the category names a scenario here.
CREATE TABLE IF NOT EXISTS change_card_scenario_per_categ (
    changecard_categ TEXT NOT NULL PRIMARY KEY,
    changecard_scenario TEXT,
    dbupddate TEXT
);
