-- Reasons a line may carry (a return, a price change ...): the line keeps the code.
CREATE TABLE IF NOT EXISTS justification (
    code TEXT NOT NULL PRIMARY KEY,
    descr TEXT,
    dbupddate TEXT
);
