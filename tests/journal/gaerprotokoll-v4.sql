-- A batch journal of schema version 4, as the versions before tokens were
-- taken out of the readings wrote it: each reading keeps the payload its
-- device sent, token and all, in the spellings devices and hands produce,
-- two payloads that are no JSON, and some without a token. Later versions
-- must read and migrate this file; never change it, add a script for the
-- next version instead.
PRAGMA journal_mode = WAL;

BEGIN;

CREATE TABLE ansatz (
  id             INTEGER PRIMARY KEY AUTOINCREMENT,
  name           TEXT NOT NULL CHECK (trim(name) <> ''),
  angesetzt_am   TEXT NOT NULL,
  obst           TEXT NOT NULL DEFAULT '',
  menge_l        REAL,
  mostgewicht_oe REAL,
  saeure_gl      REAL,
  hefe_name      TEXT NOT NULL DEFAULT '',
  hefe_alk_min   REAL,
  hefe_alk_max   REAL,
  notiz          TEXT NOT NULL DEFAULT '',
  stand          TEXT NOT NULL DEFAULT 'in Gärung'
                 CHECK (stand IN ('in Gärung', 'im Ausbau', 'abgefüllt')),
  aenderung      INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE eintrag (
  id             INTEGER PRIMARY KEY AUTOINCREMENT,
  ansatz_id      INTEGER NOT NULL REFERENCES ansatz(id) ON DELETE CASCADE,
  zeitpunkt      TEXT NOT NULL,
  mostgewicht_oe REAL,
  temperatur_c   REAL,
  saeure_gl      REAL,
  ph             REAL,
  so2_frei_mgl   REAL,
  massnahme      TEXT CHECK (massnahme IN ('Zucker', 'Säure', 'Kalk', 'Kaliumpyrosulfit',
                   'Kaliumsorbat', 'Wasser', 'Abstich', 'Abfüllung', 'Sonstiges')),
  menge          REAL,
  notiz          TEXT NOT NULL DEFAULT '',
  aenderung      INTEGER NOT NULL DEFAULT 0,
  schluessel     TEXT UNIQUE,
  CHECK (coalesce(massnahme IN ('Zucker', 'Säure', 'Kalk', 'Kaliumpyrosulfit', 'Kaliumsorbat',
                                 'Wasser'), 0) = (menge IS NOT NULL)),
  CHECK (mostgewicht_oe IS NOT NULL OR temperatur_c IS NOT NULL OR saeure_gl IS NOT NULL
         OR ph IS NOT NULL OR so2_frei_mgl IS NOT NULL OR massnahme IS NOT NULL OR notiz <> '')
);
CREATE INDEX eintrag_nach_ansatz ON eintrag (ansatz_id, zeitpunkt);

CREATE TABLE geraet (
  id             TEXT PRIMARY KEY CHECK (id <> ''),
  name           TEXT NOT NULL,
  zuletzt_ms     INTEGER,
  batterie_v     REAL,
  ansatz_id      INTEGER REFERENCES ansatz(id) ON DELETE SET NULL,
  ansatz_ab_ms   INTEGER
);
CREATE TABLE messung (
  id             INTEGER PRIMARY KEY AUTOINCREMENT,
  geraet_id      TEXT NOT NULL REFERENCES geraet(id) ON DELETE CASCADE,
  zeit_ms        INTEGER NOT NULL,
  name           TEXT NOT NULL,
  mostgewicht_oe REAL NOT NULL,
  temperatur_c   REAL NOT NULL,
  batterie_v     REAL,
  winkel         REAL,
  rssi_dbm       REAL,
  intervall_s    REAL,
  roh            TEXT NOT NULL DEFAULT '',
  ansatz_id      INTEGER REFERENCES ansatz(id) ON DELETE SET NULL,
  UNIQUE (geraet_id, zeit_ms)
);
CREATE INDEX messung_nach_ansatz ON messung (ansatz_id);

-- Version 4's step, as it left the tables.
ALTER TABLE geraet ADD COLUMN einheit TEXT NOT NULL DEFAULT 'automatisch'
  CHECK (einheit IN ('automatisch', 'Dichte', '°Plato'));
ALTER TABLE geraet ADD COLUMN erkannt TEXT CHECK (erkannt IN ('Dichte', '°Plato'));
ALTER TABLE messung ADD COLUMN einheit TEXT CHECK (einheit IN ('Dichte', '°Plato'));
ALTER TABLE messung ADD COLUMN einheit_genannt INTEGER NOT NULL DEFAULT 0;
ALTER TABLE messung ADD COLUMN einheit_eindeutig INTEGER NOT NULL DEFAULT 0;
ALTER TABLE messung ADD COLUMN unplausibel INTEGER NOT NULL DEFAULT 0;
ALTER TABLE eintrag ADD COLUMN unplausibel INTEGER NOT NULL DEFAULT 0;

-- "ZarK"
PRAGMA application_id = 1516335691;
PRAGMA user_version = 4;

INSERT INTO ansatz (id, name, angesetzt_am, obst, menge_l, mostgewicht_oe, saeure_gl, hefe_name,
                    hefe_alk_min, hefe_alk_max, notiz, stand, aenderung) VALUES
  (2, 'Quitte 2024', '2024-10-05', 'Quitten', 20.0, 72.0, 11.0, 'Steinberg', 10.0, 14.0,
   'Saft gepresst, über Nacht abgesetzt.', 'in Gärung', 3);

INSERT INTO eintrag (id, ansatz_id, zeitpunkt, mostgewicht_oe, temperatur_c, saeure_gl, ph,
                     so2_frei_mgl, massnahme, menge, notiz, aenderung, schluessel) VALUES
  (3, 2, '2024-10-05 18:00', 72.0, 18.5, 11.0, NULL, NULL, 'Zucker', 1200.0, '', 1,
   '7c1e0a52-9d1f-4b37-a3c0-5e2f1d8e6b90');

INSERT INTO geraet (id, name, zuletzt_ms, batterie_v, ansatz_id, ansatz_ab_ms, einheit, erkannt) VALUES
  ('e6e0f4', 'Spindel Keller', 1728890100000, 3.9, 2, 1728691200000, 'automatisch', 'Dichte'),
  ('1234567', 'iSpindel001', 1728810900000, 3.8, NULL, NULL, 'automatisch', NULL);

INSERT INTO messung (id, geraet_id, zeit_ms, name, mostgewicht_oe, temperatur_c, batterie_v, winkel,
                     rssi_dbm, intervall_s, roh, ansatz_id, einheit, einheit_genannt,
                     einheit_eindeutig) VALUES
  -- As the receiver stored them: compact, the token among the first members.
  (1, 'e6e0f4', 1728717300000, 'Spindel Keller', 50.0, 18.5, 3.9, NULL, NULL, 900.0,
   '{"name":"Spindel Keller","ID":"E6E0F4","token":"geheim-eins","temperature":18.5,"gravity":1.05,"interval":900,"battery":3.9}',
   2, 'Dichte', 0, 1),
  -- Typed by hand: blanks, the name escaped, a quote inside the token.
  (2, 'e6e0f4', 1728803700000, 'Spindel Keller', 50.0, 18.5, 3.9, NULL, NULL, 900.0,
   '{ "name" : "Spindel Keller", "tok\u0065n" : "geheim-\"zwei\"", "ID" : "E6E0F4", "temperature" : 18.5, "gravity" : 1.05 }',
   2, 'Dichte', 0, 1),
  -- Last member, capitals, and a name that only looks like one.
  (3, 'e6e0f4', 1728890100000, 'Spindel Keller', 50.0, 18.5, 3.9, NULL, NULL, 900.0,
   '{"name":"token","ID":"E6E0F4","temperature":18.5,"gravity":1.05,"Token":"geheim-drei"}',
   2, 'Dichte', 0, 1),
  -- No JSON: cut off in the middle, the token before the cut.
  (4, '1234567', 1728810000000, 'iSpindel001', 50.0, 19.0, 3.8, 41.5, -63.0, 900.0,
   '{"name":"iSpindel001","ID":1234567,"token" : "geheim-vier","gravity":1.0',
   NULL, NULL, 0, 0),
  -- No JSON either: the token first, and a text holding the word as a value.
  (5, '1234567', 1728810900000, 'iSpindel001', 50.0, 19.0, 3.8, 41.5, -63.0, 900.0,
   '{"TOKEN":"geheim-fünf", "note":"\"token\": bleibt", gravity: 1.05}',
   NULL, NULL, 0, 0),
  -- Without a token: kept byte for byte.
  (6, '1234567', 1728811800000, 'iSpindel001', 50.0, 19.0, 3.8, 41.5, -63.0, 900.0,
   '{"name": "iSpindel001", "ID": 1234567, "gravity": 1.050}',
   NULL, 'Dichte', 0, 1);

INSERT INTO eintrag (id, ansatz_id, zeitpunkt, mostgewicht_oe, temperatur_c, notiz, schluessel) VALUES
  (13, 2, '2024-10-12 07:15', 50.0, 18.5, 'Messgerät „Spindel Keller“', 'geraet:e6e0f4:1728717300000'),
  (14, 2, '2024-10-13 07:15', 50.0, 18.5, 'Messgerät „Spindel Keller“', 'geraet:e6e0f4:1728803700000'),
  (15, 2, '2024-10-14 07:15', 50.0, 18.5, 'Messgerät „Spindel Keller“', 'geraet:e6e0f4:1728890100000');

UPDATE sqlite_sequence SET seq = 6 WHERE name = 'ansatz';
UPDATE sqlite_sequence SET seq = 15 WHERE name = 'eintrag';

COMMIT;
