-- Clerks as the server knows them: every clerk logs in as a role of their own, a member of the
-- group ledvora_referent; the book holds each clerk's staff number, rights and cost centres
-- (kept by ledvora-admin from the directory). Row-level security lets a clerk see and change only
-- those centres, the history is written by the trigger's owner alone and names the clerk by the
-- session's authenticated user. The owner of the book runs this step and is never a clerk.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = 'ledvora_referent') THEN
        RAISE EXCEPTION USING ERRCODE = 'LV010',
            MESSAGE = 'Na serveru chybí skupina referentů ledvora_referent; založte ji příkazem ledvora-admin.';
    END IF;
    IF NOT (SELECT rolsuper FROM pg_catalog.pg_roles WHERE rolname = current_user)
       AND pg_catalog.pg_has_role(current_user, 'ledvora_referent', 'MEMBER') THEN
        RAISE EXCEPTION USING ERRCODE = 'LV010',
            MESSAGE = 'Databázi faktur smí aktualizovat jen její vlastník, ne role, pod kterou se přihlašují referenti.';
    END IF;
END $$;

CREATE TABLE dbo."DfpReferenti" (
    "Role" varchar(63) NOT NULL PRIMARY KEY,
    "Osc" smallint NOT NULL,
    "Zapis" boolean NOT NULL DEFAULT false,
    "Odesilani" boolean NOT NULL DEFAULT false
);
-- The centres of a clerk as ranges of numbers: one centre (Od = Do) or a region's centres.
CREATE TABLE dbo."DfpReferentiStrediska" (
    "Role" varchar(63) NOT NULL REFERENCES dbo."DfpReferenti" ("Role") ON DELETE CASCADE ON UPDATE CASCADE,
    "Od" integer NOT NULL,
    "Do" integer NOT NULL,
    CHECK ("Od" <= "Do"),
    PRIMARY KEY ("Role", "Od", "Do")
);
REVOKE ALL ON dbo."DfpReferenti", dbo."DfpReferentiStrediska" FROM PUBLIC;

-- What the session's own clerk may: staff number, writing, sending and the centres (empty when
-- the session user is no clerk of the book).
CREATE FUNCTION dbo."FReferent"()
RETURNS TABLE ("Osc" smallint, "Zapis" boolean, "Odesilani" boolean, "Strediska" int4multirange)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, dbo, pg_temp AS $$
    SELECT r."Osc", r."Zapis", r."Odesilani",
           COALESCE((SELECT range_agg(int4range(s."Od", s."Do", '[]')) FROM dbo."DfpReferentiStrediska" s
                      WHERE s."Role" = r."Role"), '{}'::int4multirange)
      FROM dbo."DfpReferenti" r WHERE r."Role" = session_user
$$;
CREATE FUNCTION dbo."FReferentStrediska"() RETURNS int4multirange
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, dbo, pg_temp AS $$
    SELECT COALESCE(range_agg(int4range(s."Od", s."Do", '[]')), '{}'::int4multirange)
      FROM dbo."DfpReferentiStrediska" s WHERE s."Role" = session_user
$$;
CREATE FUNCTION dbo."FReferentZapis"() RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, dbo, pg_temp AS $$
    SELECT COALESCE((SELECT r."Zapis" FROM dbo."DfpReferenti" r WHERE r."Role" = session_user), false)
$$;
-- Whether the session may set the send date: a clerk with the right, or the book's owner (and a
-- superuser), who is subject to no policy either.
CREATE FUNCTION dbo."FReferentOdesilani"() RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, dbo, pg_temp AS $$
    SELECT COALESCE((SELECT r."Odesilani" FROM dbo."DfpReferenti" r WHERE r."Role" = session_user), false)
        OR pg_has_role(session_user, (SELECT c.relowner FROM pg_class c WHERE c.oid = 'dbo."DfpFaktury"'::regclass), 'USAGE')
$$;
-- Who the history names: the clerk of the session user; a session that is no clerk (the owner's
-- tools) names itself by ledvora.osc.
CREATE FUNCTION dbo."FReferentOsc"() RETURNS integer
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, dbo, pg_temp AS $$
    SELECT CASE WHEN EXISTS (SELECT 1 FROM dbo."DfpReferenti" r WHERE r."Role" = session_user)
                THEN (SELECT r."Osc"::integer FROM dbo."DfpReferenti" r WHERE r."Role" = session_user)
                WHEN pg_has_role(session_user, (SELECT c.relowner FROM pg_class c
                                                 WHERE c.oid = 'dbo."DfpFaktury"'::regclass), 'USAGE')
                THEN NULLIF(current_setting('ledvora.osc', true), '')::integer
           END
$$;

-- The history: who from the session user, the centre for the policy, and only for the book's own tables.
ALTER TABLE dbo."DfpHistorieZmen" ADD COLUMN "StrediskoCislo" integer;
UPDATE dbo."DfpHistorieZmen" h SET "StrediskoCislo" = f."StrediskoCislo"
  FROM dbo."DfpFaktury" f WHERE f."FakturaGuid" = h."FakturaGuid";
UPDATE dbo."DfpHistorieZmen" h SET "StrediskoCislo" = (
    SELECT (x."NovaHodnota")::integer FROM dbo."DfpHistorieZmen" x
     WHERE x."FakturaGuid" = h."FakturaGuid" AND x."Tabulka" = 'DfpFaktury' AND x."Sloupec" = 'StrediskoCislo'
       AND x."NovaHodnota" ~ '^[0-9]+$'
     ORDER BY x."HistorieZmenId" DESC LIMIT 1)
 WHERE h."StrediskoCislo" IS NULL;
CREATE INDEX "IX_DfpHistorieZmen_Stredisko" ON dbo."DfpHistorieZmen" ("StrediskoCislo");

CREATE OR REPLACE FUNCTION dbo."DfpHistorieZmen_Zapis"() RETURNS trigger LANGUAGE plpgsql
SECURITY DEFINER SET search_path = pg_catalog, dbo, pg_temp AS $$
DECLARE
    o jsonb;
    n jsonb;
    r jsonb;
    duvod text;
    stredisko integer;
    kdo integer := dbo."FReferentOsc"();
BEGIN
    IF TG_WHEN <> 'AFTER' OR TG_LEVEL <> 'ROW'
       OR TG_RELID NOT IN ('dbo."DfpFaktury"'::regclass, 'dbo."DfpFakturyUcetniPolozky"'::regclass,
                           'dbo."DfpFakturyRozpoctovePolozky"'::regclass) THEN
        RAISE EXCEPTION USING ERRCODE = 'LV011', MESSAGE = 'Historie změn se zapisuje jen pro tabulky knihy faktur.';
    END IF;
    o := CASE WHEN TG_OP <> 'INSERT' THEN to_jsonb(OLD) END;
    n := CASE WHEN TG_OP <> 'DELETE' THEN to_jsonb(NEW) END;
    r := COALESCE(n, o);
    IF TG_OP = 'DELETE' AND current_setting('ledvora.duvod_guid', true) = r ->> 'FakturaGuid' THEN
        duvod := NULLIF(current_setting('ledvora.duvod', true), '');
    END IF;
    IF TG_RELID = 'dbo."DfpFaktury"'::regclass THEN
        stredisko := (r ->> 'StrediskoCislo')::integer;
    ELSE
        stredisko := COALESCE((SELECT f."StrediskoCislo" FROM dbo."DfpFaktury" f WHERE f."FakturaGuid" = r ->> 'FakturaGuid'),
                              (SELECT h."StrediskoCislo" FROM dbo."DfpHistorieZmen" h
                                WHERE h."FakturaGuid" = r ->> 'FakturaGuid' AND h."StrediskoCislo" IS NOT NULL
                                ORDER BY h."HistorieZmenId" DESC LIMIT 1));
    END IF;
    INSERT INTO dbo."DfpHistorieZmen" ("Tabulka", "Klic", "FakturaGuid", "Operace", "Sloupec", "StaraHodnota",
                                       "NovaHodnota", "Osc", "Cas", "VerzeProgramu", "DuvodSmazani", "StrediskoCislo")
    SELECT TG_TABLE_NAME, r ->> TG_ARGV[0], r ->> 'FakturaGuid', left(TG_OP, 1), k, o ->> k, n ->> k,
           kdo, clock_timestamp()::timestamp(3),
           NULLIF(current_setting('ledvora.verze', true), ''), duvod, stredisko
      FROM jsonb_object_keys(r) AS k
     WHERE k NOT IN ('Verze', 'DatumZmeny', 'ESpisOperace', 'ESpisOperaceCas', 'ESpisOperaceServer',
                     'UcetniPolozkyCastka', 'RozpoctovePolozkyCastka') -- kept by the item triggers
       AND (o ->> k) IS DISTINCT FROM (n ->> k);
    RETURN NULL;
END $$;

-- Numbering and the marks of a deleted invoice's scans run as the owner: the clerks have no
-- rights on the counters, and the scans of a deleted invoice are no longer theirs to change.
ALTER FUNCTION dbo."DfpFaktury_Cislovani"() SECURITY DEFINER SET search_path = pg_catalog, dbo, pg_temp;
ALTER FUNCTION dbo."DfpFaktury_SkenySmazane"() SECURITY DEFINER SET search_path = pg_catalog, dbo, pg_temp;

-- Only a clerk with the sending right sets or clears the send date.
CREATE FUNCTION dbo."DfpFaktury_Odeslani"() RETURNS trigger LANGUAGE plpgsql
SECURITY DEFINER SET search_path = pg_catalog, dbo, pg_temp AS $$
BEGIN
    IF (TG_OP = 'INSERT' AND NEW."DatumOdeslani" IS NOT NULL
        OR TG_OP = 'UPDATE' AND NEW."DatumOdeslani" IS DISTINCT FROM OLD."DatumOdeslani")
       AND NOT dbo."FReferentOdesilani"() THEN
        RAISE EXCEPTION USING ERRCODE = 'LV003',
            MESSAGE = 'Nemáte oprávnění odesílat faktury (vyplnit nebo smazat Datum odeslání).';
    END IF;
    RETURN NEW;
END $$;
CREATE TRIGGER "DfpFaktury_Odeslani" BEFORE INSERT OR UPDATE OF "DatumOdeslani" ON dbo."DfpFaktury"
    FOR EACH ROW EXECUTE FUNCTION dbo."DfpFaktury_Odeslani"();

-- The region's duplicate check: the supplier's invoices of the region, with only the columns the
-- check compares and shows, for a clerk who works for a centre of that region.
CREATE FUNCTION dbo."FIDuplicityFaktur"("Kraj" integer, "Ident" varchar)
RETURNS TABLE ("FakturaGuid" varchar(38), "EvidencniCisloFaktury" varchar(61), "StrediskoCislo" integer,
               "Cislo" integer, "DatumPrijeti" timestamp(3), "DatumVystaveniFaktury" timestamp(3),
               "CisloFaktury" varchar(50), "Castka" numeric(19,4), "Ident" varchar(50))
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, dbo, pg_temp AS $$
    SELECT f."FakturaGuid", f."EvidencniCisloFaktury", f."StrediskoCislo", f."Cislo", f."DatumPrijeti",
           f."DatumVystaveniFaktury", f."CisloFaktury", f."Castka", f."Ident"
      FROM dbo."DfpFaktury" f
     WHERE f."Ident" = $2 AND f."StrediskoCislo" / 1000 = $1
       AND (dbo."FReferentStrediska"() && int4multirange(int4range($1 * 1000, $1 * 1000 + 999, '[]'))
            OR pg_has_role(session_user, (SELECT c.relowner FROM pg_class c WHERE c.oid = 'dbo."DfpFaktury"'::regclass),
                           'USAGE'))
$$;

-- The views read the tables with the rights (and the policies) of the one who asks.
ALTER VIEW dbo."VZamestnanci" SET (security_invoker = true);
ALTER VIEW dbo."VZamestnanciJmena" SET (security_invoker = true);
ALTER VIEW dbo."VFaktury" SET (security_invoker = true);
ALTER VIEW dbo."VPruvodniListFaktury" SET (security_invoker = true);
ALTER VIEW dbo."VAdresyUP" SET (security_invoker = true);

-- Policies: the invoices of the clerk's centres; writing needs the right; items, scans and the
-- history go with their invoice's centre, addresses with the clerk's staff number.
ALTER TABLE dbo."DfpFaktury" ENABLE ROW LEVEL SECURITY;
CREATE POLICY "Cteni" ON dbo."DfpFaktury" FOR SELECT USING ("StrediskoCislo" <@ (SELECT dbo."FReferentStrediska"()));
CREATE POLICY "Vlozeni" ON dbo."DfpFaktury" FOR INSERT
    WITH CHECK ("StrediskoCislo" <@ (SELECT dbo."FReferentStrediska"()) AND (SELECT dbo."FReferentZapis"()));
CREATE POLICY "Zmena" ON dbo."DfpFaktury" FOR UPDATE
    USING ("StrediskoCislo" <@ (SELECT dbo."FReferentStrediska"()) AND (SELECT dbo."FReferentZapis"()))
    WITH CHECK ("StrediskoCislo" <@ (SELECT dbo."FReferentStrediska"()) AND (SELECT dbo."FReferentZapis"()));
CREATE POLICY "Smazani" ON dbo."DfpFaktury" FOR DELETE
    USING ("StrediskoCislo" <@ (SELECT dbo."FReferentStrediska"()) AND (SELECT dbo."FReferentZapis"()));

ALTER TABLE dbo."DfpFakturyUcetniPolozky" ENABLE ROW LEVEL SECURITY;
CREATE POLICY "Cteni" ON dbo."DfpFakturyUcetniPolozky" FOR SELECT
    USING (EXISTS (SELECT 1 FROM dbo."DfpFaktury" f WHERE f."FakturaGuid" = "DfpFakturyUcetniPolozky"."FakturaGuid"));
CREATE POLICY "Zapis" ON dbo."DfpFakturyUcetniPolozky" FOR ALL
    USING (EXISTS (SELECT 1 FROM dbo."DfpFaktury" f WHERE f."FakturaGuid" = "DfpFakturyUcetniPolozky"."FakturaGuid")
           AND (SELECT dbo."FReferentZapis"()))
    WITH CHECK (EXISTS (SELECT 1 FROM dbo."DfpFaktury" f WHERE f."FakturaGuid" = "DfpFakturyUcetniPolozky"."FakturaGuid")
                AND (SELECT dbo."FReferentZapis"()));

ALTER TABLE dbo."DfpFakturyRozpoctovePolozky" ENABLE ROW LEVEL SECURITY;
CREATE POLICY "Cteni" ON dbo."DfpFakturyRozpoctovePolozky" FOR SELECT
    USING (EXISTS (SELECT 1 FROM dbo."DfpFaktury" f WHERE f."FakturaGuid" = "DfpFakturyRozpoctovePolozky"."FakturaGuid"));
CREATE POLICY "Zapis" ON dbo."DfpFakturyRozpoctovePolozky" FOR ALL
    USING (EXISTS (SELECT 1 FROM dbo."DfpFaktury" f WHERE f."FakturaGuid" = "DfpFakturyRozpoctovePolozky"."FakturaGuid")
           AND (SELECT dbo."FReferentZapis"()))
    WITH CHECK (EXISTS (SELECT 1 FROM dbo."DfpFaktury" f WHERE f."FakturaGuid" = "DfpFakturyRozpoctovePolozky"."FakturaGuid")
                AND (SELECT dbo."FReferentZapis"()));

-- A deleted invoice's scans keep its registration number "Cislo/StrediskoCislo".
ALTER TABLE dbo."DfpFakturySkeny" ENABLE ROW LEVEL SECURITY;
CREATE POLICY "Cteni" ON dbo."DfpFakturySkeny" FOR SELECT
    USING (EXISTS (SELECT 1 FROM dbo."DfpFaktury" f WHERE f."FakturaGuid" = "DfpFakturySkeny"."FakturaGuid")
           OR "Smazano" IS NOT NULL
              AND CASE WHEN "EvidencniCisloFaktury" ~ '^[0-9]+/[0-9]{1,9}$'
                       THEN split_part("EvidencniCisloFaktury", '/', 2)::integer END
                  <@ (SELECT dbo."FReferentStrediska"()));
CREATE POLICY "Zapis" ON dbo."DfpFakturySkeny" FOR ALL
    USING (EXISTS (SELECT 1 FROM dbo."DfpFaktury" f WHERE f."FakturaGuid" = "DfpFakturySkeny"."FakturaGuid")
           AND (SELECT dbo."FReferentZapis"()))
    WITH CHECK (EXISTS (SELECT 1 FROM dbo."DfpFaktury" f WHERE f."FakturaGuid" = "DfpFakturySkeny"."FakturaGuid")
                AND (SELECT dbo."FReferentZapis"()));

ALTER TABLE dbo."DfpHistorieZmen" ENABLE ROW LEVEL SECURITY;
CREATE POLICY "Cteni" ON dbo."DfpHistorieZmen" FOR SELECT
    USING ("StrediskoCislo" <@ (SELECT dbo."FReferentStrediska"()));

ALTER TABLE dbo."DfpKontaktniAdresy" ENABLE ROW LEVEL SECURITY;
CREATE POLICY "Vlastni" ON dbo."DfpKontaktniAdresy" FOR ALL
    USING ("Osc" = (SELECT r."Osc" FROM dbo."FReferent"() r))
    WITH CHECK ("Osc" = (SELECT r."Osc" FROM dbo."FReferent"() r));

-- Grants: the clerks read the code tables and the staff directory, write the invoices, their items,
-- scans and their own addresses, and only read the history; nothing else runs for PUBLIC.
REVOKE ALL ON ALL TABLES IN SCHEMA dbo FROM PUBLIC;
REVOKE ALL ON ALL TABLES IN SCHEMA adresar FROM PUBLIC;
REVOKE ALL ON ALL SEQUENCES IN SCHEMA dbo FROM PUBLIC;
REVOKE ALL ON ALL FUNCTIONS IN SCHEMA dbo FROM PUBLIC;
ALTER DEFAULT PRIVILEGES IN SCHEMA dbo REVOKE EXECUTE ON FUNCTIONS FROM PUBLIC;
REVOKE ALL ON SCHEMA dbo, adresar FROM PUBLIC;
GRANT USAGE ON SCHEMA dbo, adresar TO ledvora_referent;
GRANT SELECT ON ALL TABLES IN SCHEMA dbo TO ledvora_referent;
GRANT SELECT ON ALL TABLES IN SCHEMA adresar TO ledvora_referent;
REVOKE SELECT ON dbo."DfpReferenti", dbo."DfpReferentiStrediska", dbo."DfpFakturyCitac" FROM ledvora_referent;
GRANT INSERT, UPDATE, DELETE ON dbo."DfpFaktury", dbo."DfpFakturyUcetniPolozky", dbo."DfpFakturyRozpoctovePolozky",
    dbo."DfpFakturySkeny", dbo."DfpKontaktniAdresy" TO ledvora_referent;
GRANT USAGE ON SEQUENCE dbo."DfpFakturySkeny_SkenId_seq", dbo."DfpFakturyUcetniPolozky_Id",
    dbo."DfpFakturyRozpoctovePolozky_Id" TO ledvora_referent;
GRANT EXECUTE ON FUNCTION dbo."NewId"(), dbo."FGetPlneJmeno"(varchar, varchar, varchar, varchar, varchar),
    dbo."FIDfpGetFaktury"(integer), dbo."PDfpFakturyResync"(varchar), dbo."FIDfpGetFakturyUcetniPolozky"(varchar),
    dbo."PDfpFakturyUcetniPolozkyResync"(varchar), dbo."FIDfpGetFakturyRozpoctovePolozky"(varchar),
    dbo."PDfpFakturyRozpoctovePolozkyResync"(varchar), dbo."FIDfpGetKontaktniAdresy"(integer),
    dbo."PDfpKontaktniAdresyResync"(varchar), dbo."PfpNabidkaStredisek"(integer), dbo."PfpZamestnanciKraje"(integer),
    dbo."FfpGetPlneJmenoZamestnace"(integer), dbo."PGetLastVerzeDB"(integer), dbo."FIAdresyUP"(integer),
    dbo."FIAdresyUPKraj"(integer), dbo."FIPruvodniListFaktury"(integer, timestamptz),
    dbo."FIPruvodniListFakturyCekajici"(integer, timestamptz), dbo."FReferent"(), dbo."FReferentStrediska"(),
    dbo."FReferentZapis"(), dbo."FReferentOdesilani"(), dbo."FIDuplicityFaktur"(integer, varchar)
    TO ledvora_referent;
