-- A batch journal of schema version 3, as the versions before each device
-- kept its own gravity unit wrote it: the wireless hydrometers' devices and
-- readings, a °Plato device whose reading in the density range was taken
-- for a density, and a jump of a density device. Later versions must read
-- and migrate this file; never change it, add a script for the next
-- version instead.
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

-- "ZarK"
PRAGMA application_id = 1516335691;
PRAGMA user_version = 3;

INSERT INTO ansatz (id, name, angesetzt_am, obst, menge_l, mostgewicht_oe, saeure_gl, hefe_name,
                    hefe_alk_min, hefe_alk_max, notiz, stand, aenderung) VALUES
  (2, 'Quitte 2024', '2024-10-05', 'Quitten', 20.0, 72.0, 11.0, 'Steinberg', 10.0, 14.0,
   'Saft gepresst, über Nacht abgesetzt.', 'in Gärung', 3),
  (5, 'Stachelbeere', '2024-06-20', '', 8.0, NULL, NULL, '', NULL, NULL, '', 'abgefüllt', 0);

INSERT INTO eintrag (id, ansatz_id, zeitpunkt, mostgewicht_oe, temperatur_c, saeure_gl, ph,
                     so2_frei_mgl, massnahme, menge, notiz, aenderung, schluessel) VALUES
  (3, 2, '2024-10-05 18:00', 72.0, 18.5, 11.0, NULL, NULL, 'Zucker', 1200.0, '', 1,
   '7c1e0a52-9d1f-4b37-a3c0-5e2f1d8e6b90'),
  (4, 2, '2024-10-12 08:30', 31.25, 19.0, NULL, NULL, NULL, NULL, NULL, 'gärt kräftig', 0, NULL),
  (9, 5, '2024-08-01 10:00', NULL, NULL, NULL, NULL, NULL, 'Abfüllung', NULL, '', 0, NULL);

INSERT INTO geraet (id, name, zuletzt_ms, batterie_v, ansatz_id, ansatz_ab_ms) VALUES
  ('e6e0f4', 'Spindel Keller', 1728890100000, 3.9, 2, 1728691200000),
  ('1234567', 'iSpindel001', 1728810900000, 3.8, NULL, NULL),
  ('alt', 'Alt', 1728813600000, NULL, NULL, NULL);

INSERT INTO messung (id, geraet_id, zeit_ms, name, mostgewicht_oe, temperatur_c, batterie_v, winkel,
                     rssi_dbm, intervall_s, roh, ansatz_id) VALUES
  (1, 'e6e0f4', 1728717300000, 'Spindel Keller', 31.8, 18.5, 3.9, NULL, NULL, 900.0,
   '{"name":"Spindel Keller","ID":"E6E0F4","temperature":18.5,"gravity":8.0,"interval":900,"battery":3.9}', 2),
  (2, 'e6e0f4', 1728803700000, 'Spindel Keller', 100.0, 18.5, 3.9, NULL, NULL, 900.0,
   '{"name":"Spindel Keller","ID":"E6E0F4","temperature":18.5,"gravity":1.1,"interval":900,"battery":3.9}', 2),
  (3, 'e6e0f4', 1728890100000, 'Spindel Keller', 1.18, 18.5, 3.9, NULL, NULL, 900.0,
   '{"name":"Spindel Keller","ID":"E6E0F4","temperature":18.5,"gravity":0.3,"interval":900,"battery":3.9}', 2),
  (4, '1234567', 1728810000000, 'iSpindel001', 50.0, 19.0, 3.8, 41.5, -63.0, 900.0,
   '{"name":"iSpindel001","ID":1234567,"temperature":18.5,"gravity":1.05,"interval":900,"battery":3.9}', NULL),
  (5, '1234567', 1728810900000, 'iSpindel001', 80.0, 19.0, 3.8, 41.5, -63.0, 900.0,
   '{"name":"iSpindel001","ID":1234567,"temperature":18.5,"gravity":1.08,"interval":900,"battery":3.9}', NULL),
  (6, 'alt', 1728813600000, 'Alt', 60.0, 18.0, NULL, NULL, NULL, NULL, '', NULL);

INSERT INTO eintrag (id, ansatz_id, zeitpunkt, mostgewicht_oe, temperatur_c, notiz, schluessel) VALUES
  (13, 2, '2024-10-12 07:15', 31.8, 18.5, 'Messgerät „Spindel Keller“', 'geraet:e6e0f4:1728717300000'),
  (14, 2, '2024-10-13 07:15', 100.0, 18.5, 'Messgerät „Spindel Keller“', 'geraet:e6e0f4:1728803700000'),
  (15, 2, '2024-10-14 07:15', 1.18, 18.5, 'Messgerät „Spindel Keller“', 'geraet:e6e0f4:1728890100000');

-- Rows deleted at the end: their ids stay given.
UPDATE sqlite_sequence SET seq = 6 WHERE name = 'ansatz';
UPDATE sqlite_sequence SET seq = 15 WHERE name = 'eintrag';

COMMIT;
