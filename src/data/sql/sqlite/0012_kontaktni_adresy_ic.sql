-- A saved address keeps the supplier's IČ, DIČ and bank account. Postal codes are kept in the
-- five-digit form the postal-code table has, so that "337 01" and "33701" are one address.
ALTER TABLE "DfpKontaktniAdresy" ADD COLUMN "Ident" VARCHAR(50);
ALTER TABLE "DfpKontaktniAdresy" ADD COLUMN "Dic" VARCHAR(20);
ALTER TABLE "DfpKontaktniAdresy" ADD COLUMN "CisloUctu" VARCHAR(50);
UPDATE "DfpKontaktniAdresy" SET "Psc" = REPLACE("Psc", ' ', '')
WHERE "Psc" LIKE '% %' AND LENGTH(REPLACE("Psc", ' ', '')) = 5 AND REPLACE("Psc", ' ', '') NOT GLOB '*[^0-9]*';
