-- A batch journal of schema version 2, as the versions before the wireless
-- hydrometers wrote it: counted changes, a key on entries made in a dialog,
-- ids never given twice. Later versions must read and migrate this file;
-- never change it, add a script for the next version instead.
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

-- "ZarK"
PRAGMA application_id = 1516335691;
PRAGMA user_version = 2;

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

-- Rows deleted at the end: their ids stay given.
UPDATE sqlite_sequence SET seq = 6 WHERE name = 'ansatz';
UPDATE sqlite_sequence SET seq = 12 WHERE name = 'eintrag';

COMMIT;
