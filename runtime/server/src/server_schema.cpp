#include "server_schema.h"

#include <string>

namespace varnel::server {
namespace {

// Step 1: files, fields, the records tables made by create_file, change notices, and the
// comparisons of the program's rules as SQL functions of our own (no collation gives
// them: the text rules fold A-Z only and compare bytes).
const char* const step_1 = R"sql(
CREATE SCHEMA varnel;
REVOKE ALL ON SCHEMA varnel FROM PUBLIC;
GRANT USAGE ON SCHEMA varnel TO varnel_clerks;

CREATE TABLE varnel.meta(key text PRIMARY KEY, value text NOT NULL);
CREATE TABLE varnel.files(
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    name text NOT NULL UNIQUE,
    card text NOT NULL,
    records text NOT NULL,
    next_id bigint NOT NULL DEFAULT 1,
    sort_keys text NOT NULL DEFAULT '',
    sort_misplaced bigint,
    made timestamptz NOT NULL DEFAULT now(),
    made_by text NOT NULL DEFAULT session_user);
CREATE TABLE varnel.fields(
    file_id bigint NOT NULL REFERENCES varnel.files ON DELETE CASCADE,
    idx integer NOT NULL,
    name text NOT NULL,
    kind text NOT NULL,
    size integer NOT NULL,
    mask text NOT NULL,
    PRIMARY KEY (file_id, idx));
GRANT SELECT ON varnel.meta, varnel.files, varnel.fields TO varnel_clerks;
GRANT UPDATE (next_id, sort_keys, sort_misplaced) ON varnel.files TO varnel_clerks;

-- Texts equal as the program compares them: A-Z case-blind, every other byte as it is
-- (upper and lower of the "C" collation change a-z and A-Z only).
CREATE FUNCTION varnel.fold(t text) RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE
AS $$ SELECT upper(t COLLATE "C") $$;
-- The sort's text key: A-Z folded to a-z, then bytes (with COLLATE "C").
CREATE FUNCTION varnel.sort_text(t text) RETURNS text LANGUAGE sql IMMUTABLE STRICT
PARALLEL SAFE
AS $$ SELECT lower(t COLLATE "C") $$;
-- A text's leading integer after white space (0 when none), as the sort reads the parts
-- of a date.
CREATE FUNCTION varnel.leading_int(t text) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT
PARALLEL SAFE
AS $$ SELECT coalesce(substring(t from '^[ \t\n\v\f\r]*([-+]?[0-9]{1,18})')::bigint, 0) $$;
-- The sort's date key of a month-day-year text; a date of ten characters with its digits
-- where they belong (nearly every one) the short way.
CREATE FUNCTION varnel.sort_date(t text) RETURNS bigint LANGUAGE sql IMMUTABLE STRICT
PARALLEL SAFE
AS $$ SELECT CASE WHEN t ~ '^[0-9]{2}.[0-9]{2}.[0-9]{4}$'
             THEN substr(t, 7, 4)::bigint * 10000 + substr(t, 1, 2)::bigint * 100
                  + substr(t, 4, 2)::bigint
             ELSE varnel.leading_int(substr(t, 7, 4)) * 10000
                  + varnel.leading_int(substr(t, 1, 2)) * 100 + varnel.leading_int(substr(t, 4, 2))
             END $$;
-- The date key of a searched month-day-year text: characters 7-10, 1-2 and 4-5 set into
-- an empty text at its characters 1, 5 and 7 (padded with spaces), read as the digits it
-- starts with.
CREATE FUNCTION varnel.date_key(t text) RETURNS integer LANGUAGE sql IMMUTABLE STRICT
PARALLEL SAFE
AS $$ SELECT CASE WHEN t ~ '^[0-9]{2}.[0-9]{2}.[0-9]{4}$'
             THEN substr(t, 7, 4)::integer * 10000 + substr(t, 1, 2)::integer * 100
                  + substr(t, 4, 2)::integer
             ELSE coalesce(substring(rpad(rpad(substr(t, 7, 4), 4) || substr(t, 1, 2), 6)
                                     || substr(t, 4, 2) from '^[0-9]+')::integer, 0)
             END $$;
-- A text put into an entry mask as a card does: the mask's fixed characters in their
-- places, each entry position taking the text's character there (blank for none, or for
-- a line break or tab).
CREATE FUNCTION varnel.fit_mask(t text, mask text) RETURNS text LANGUAGE plpgsql IMMUTABLE
STRICT PARALLEL SAFE AS $$
DECLARE
    fitted text := '';
    m text;
    v text;
BEGIN
    FOR i IN 1 .. length(mask) LOOP
        m := substr(mask, i, 1);
        v := substr(t, i, 1);
        IF m = ' ' THEN
            fitted := fitted || CASE WHEN v IN ('', E'\n', E'\r', E'\t') THEN ' ' ELSE v END;
        ELSE
            fitted := fitted || m;
        END IF;
    END LOOP;
    RETURN fitted;
END $$;
-- The number a text starts with after spaces, as a number compared with a text reads it
-- (0 when none, or when it is not finite): decimal, or hexadecimal with a binary exponent.
CREATE FUNCTION varnel.text_number(t text) RETURNS double precision LANGUAGE plpgsql
IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
    m text[];
    mant numeric := 0;
    e integer := 0;
    d text;
    v double precision;
BEGIN
    m := regexp_match(t, '^ *[\t\n\v\f\r ]*([-+]?)0[xX](([0-9a-fA-F]+)\.?([0-9a-fA-F]*)|\.([0-9a-fA-F]+))([pP]([-+]?[0-9]{1,9}))?');
    IF m IS NOT NULL THEN
        FOR d IN SELECT regexp_split_to_table(coalesce(m[3], '') || coalesce(m[4], '') || coalesce(m[5], ''), '') LOOP
            CONTINUE WHEN d = '';
            mant := mant * 16 + position(lower(d) in '0123456789abcdef') - 1;
        END LOOP;
        e := -4 * length(coalesce(m[4], '') || coalesce(m[5], '')) + coalesce(m[7]::integer, 0);
        -- At least 2^e: past the largest real. Far below the smallest, unless the digits
        -- make up for it.
        IF mant = 0 OR e > 1024 OR (e < -5000 AND length(m[2]) < 1000) THEN RETURN 0; END IF;
        BEGIN
            v := (mant * power(2::numeric, e))::double precision;
        EXCEPTION WHEN numeric_value_out_of_range THEN
            RETURN 0;
        END;
        RETURN CASE WHEN m[1] = '-' THEN -v ELSE v END;
    END IF;
    m := regexp_match(t, '^ *([\t\n\v\f\r ]*[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?)');
    IF m IS NULL THEN RETURN 0; END IF;
    BEGIN
        RETURN m[1]::double precision;
    EXCEPTION WHEN numeric_value_out_of_range OR invalid_text_representation THEN
        RETURN 0;
    END;
END $$;

-- Change notices, sent when the writing transaction commits.
CREATE FUNCTION varnel.note_added() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
SET search_path = varnel, pg_temp AS $$
BEGIN
    PERFORM pg_notify('varnel_' || TG_ARGV[0], 'a');
    RETURN NULL;
END $$;
CREATE FUNCTION varnel.note_changed() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
SET search_path = varnel, pg_temp AS $$
BEGIN
    PERFORM pg_notify('varnel_' || TG_ARGV[0], 'c ' || NEW.id);
    RETURN NULL;
END $$;
CREATE FUNCTION varnel.note_removed() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
SET search_path = varnel, pg_temp AS $$
BEGIN
    PERFORM pg_notify('varnel_' || TG_ARGV[0], 'd ' || OLD.id);
    RETURN NULL;
END $$;

-- What every records table gets: the clerks' data rights and the notices. A change is a
-- change of anything but the place in the file order (a sort tells nobody).
CREATE FUNCTION varnel.equip_file(p_id bigint) RETURNS void LANGUAGE plpgsql
SET search_path = varnel, pg_temp AS $$
DECLARE
    cols text;
BEGIN
    SELECT string_agg(format('OLD.f%s', idx), ', ' ORDER BY idx) INTO cols
      FROM varnel.fields WHERE file_id = p_id;
    EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON varnel.r%s TO varnel_clerks', p_id);
    EXECUTE format('CREATE TRIGGER added AFTER INSERT ON varnel.r%s FOR EACH STATEMENT '
                   'EXECUTE FUNCTION varnel.note_added(%s)', p_id, p_id);
    EXECUTE format('CREATE TRIGGER changed AFTER UPDATE ON varnel.r%s FOR EACH ROW '
                   'WHEN (ROW(OLD.id, OLD.ver%s) IS DISTINCT FROM ROW(NEW.id, NEW.ver%s)) '
                   'EXECUTE FUNCTION varnel.note_changed(%s)', p_id,
                   coalesce(', ' || cols, ''), coalesce(', ' || replace(cols, 'OLD.', 'NEW.'), ''), p_id);
    EXECUTE format('CREATE TRIGGER removed AFTER DELETE ON varnel.r%s FOR EACH ROW '
                   'EXECUTE FUNCTION varnel.note_removed(%s)', p_id, p_id);
END $$;
REVOKE ALL ON FUNCTION varnel.equip_file(bigint) FROM PUBLIC;

-- A new empty cardfile of the given fields; its id. Only the kinds of the program are
-- taken, and no name of the caller's reaches SQL text: the table is named by the id.
CREATE FUNCTION varnel.create_file(p_name text, p_card text, p_records text, p_names text[],
                                   p_kinds text[], p_sizes integer[], p_masks text[])
RETURNS bigint LANGUAGE plpgsql SECURITY DEFINER SET search_path = varnel, pg_temp AS $$
DECLARE
    v_id bigint;
    v_cols text := '';
    v_type text;
    n integer := coalesce(cardinality(p_kinds), 0);
BEGIN
    IF p_name IS NULL OR p_name = '' OR length(p_name) > 255 OR strpos(p_name, '/') > 0 THEN
        RAISE EXCEPTION 'a file name of 1 to 255 characters without a slash is needed'
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    IF n > 1000 OR coalesce(cardinality(p_names), 0) <> n OR coalesce(cardinality(p_sizes), 0) <> n
       OR coalesce(cardinality(p_masks), 0) <> n THEN
        RAISE EXCEPTION 'the fields of a file are given by four lists of one length'
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    INSERT INTO varnel.files(name, card, records) VALUES (p_name, p_card, p_records)
        RETURNING id INTO v_id;
    FOR i IN 1 .. n LOOP
        v_type := CASE p_kinds[i] WHEN 'text' THEN 'text' WHEN 'real' THEN 'double precision'
                  WHEN 'long' THEN 'bigint' WHEN 'short' THEN 'bigint' WHEN 'choice' THEN 'bigint' END;
        IF v_type IS NULL THEN
            RAISE EXCEPTION 'no field kind %', p_kinds[i] USING ERRCODE = 'invalid_parameter_value';
        END IF;
        INSERT INTO varnel.fields(file_id, idx, name, kind, size, mask)
            VALUES (v_id, i, p_names[i], p_kinds[i], p_sizes[i], p_masks[i]);
        v_cols := v_cols || format(', f%s %s NOT NULL', i, v_type);
    END LOOP;
    EXECUTE format('CREATE TABLE varnel.r%s (id bigint PRIMARY KEY, pos bigint NOT NULL, '
                   'ver bigint NOT NULL%s)', v_id, v_cols);
    EXECUTE format('CREATE INDEX r%s_order ON varnel.r%s (pos, id)', v_id, v_id);
    PERFORM varnel.equip_file(v_id);
    RETURN v_id;
END $$;

-- Removes a cardfile (New or a copy over it). The caller holds the file's open mark
-- exclusively, so no other program has it open.
CREATE FUNCTION varnel.drop_file(p_id bigint) RETURNS void LANGUAGE plpgsql SECURITY DEFINER
SET search_path = varnel, pg_temp AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM varnel.files WHERE id = p_id) THEN RETURN; END IF;
    EXECUTE format('DROP TABLE IF EXISTS varnel.r%s', p_id);
    DELETE FROM varnel.files WHERE id = p_id;
END $$;
REVOKE ALL ON FUNCTION varnel.create_file(text, text, text, text[], text[], integer[], text[]),
    varnel.drop_file(bigint), varnel.note_added(), varnel.note_changed(), varnel.note_removed()
    FROM PUBLIC;
GRANT EXECUTE ON FUNCTION varnel.create_file(text, text, text, text[], text[], integer[], text[]),
    varnel.drop_file(bigint) TO varnel_clerks;
)sql";

// Step 2: the history. Every add, change and delete of every file, by whom and when, the
// record before and after, written by the files' triggers as the owner: clerks may read
// it and nothing else. The records tables of files made before it get the triggers too.
const char* const step_2 = R"sql(
CREATE TABLE varnel.history(
    n bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    file_id bigint NOT NULL,
    file_name text NOT NULL,
    record bigint NOT NULL,
    action text NOT NULL CHECK (action IN ('add', 'change', 'delete')),
    who text NOT NULL,
    at timestamptz NOT NULL,
    before jsonb,
    after jsonb);
CREATE INDEX history_by_record ON varnel.history(file_id, record, n);
GRANT SELECT ON varnel.history TO varnel_clerks;

CREATE OR REPLACE FUNCTION varnel.note_added() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
SET search_path = varnel, pg_temp AS $$
BEGIN
    INSERT INTO varnel.history(file_id, file_name, record, action, who, at, after)
        SELECT f.id, f.name, a.id, 'add', session_user, now(), to_jsonb(a) - 'pos'
          FROM added a, varnel.files f WHERE f.id = TG_ARGV[0]::bigint;
    PERFORM pg_notify('varnel_' || TG_ARGV[0], 'a');
    RETURN NULL;
END $$;
CREATE OR REPLACE FUNCTION varnel.note_changed() RETURNS trigger LANGUAGE plpgsql
SECURITY DEFINER SET search_path = varnel, pg_temp AS $$
BEGIN
    INSERT INTO varnel.history(file_id, file_name, record, action, who, at, before, after)
        SELECT f.id, f.name, NEW.id, 'change', session_user, now(), to_jsonb(OLD) - 'pos',
               to_jsonb(NEW) - 'pos'
          FROM varnel.files f WHERE f.id = TG_ARGV[0]::bigint;
    PERFORM pg_notify('varnel_' || TG_ARGV[0], 'c ' || NEW.id);
    RETURN NULL;
END $$;
CREATE OR REPLACE FUNCTION varnel.note_removed() RETURNS trigger LANGUAGE plpgsql
SECURITY DEFINER SET search_path = varnel, pg_temp AS $$
BEGIN
    INSERT INTO varnel.history(file_id, file_name, record, action, who, at, before)
        SELECT f.id, f.name, OLD.id, 'delete', session_user, now(), to_jsonb(OLD) - 'pos'
          FROM varnel.files f WHERE f.id = TG_ARGV[0]::bigint;
    PERFORM pg_notify('varnel_' || TG_ARGV[0], 'd ' || OLD.id);
    RETURN NULL;
END $$;

-- The statement trigger of adds now reads the rows added.
CREATE OR REPLACE FUNCTION varnel.equip_file(p_id bigint) RETURNS void LANGUAGE plpgsql
SET search_path = varnel, pg_temp AS $$
DECLARE
    cols text;
BEGIN
    SELECT string_agg(format('OLD.f%s', idx), ', ' ORDER BY idx) INTO cols
      FROM varnel.fields WHERE file_id = p_id;
    EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON varnel.r%s TO varnel_clerks', p_id);
    EXECUTE format('DROP TRIGGER IF EXISTS added ON varnel.r%s', p_id);
    EXECUTE format('DROP TRIGGER IF EXISTS changed ON varnel.r%s', p_id);
    EXECUTE format('DROP TRIGGER IF EXISTS removed ON varnel.r%s', p_id);
    EXECUTE format('CREATE TRIGGER added AFTER INSERT ON varnel.r%s REFERENCING NEW TABLE AS added '
                   'FOR EACH STATEMENT EXECUTE FUNCTION varnel.note_added(%s)', p_id, p_id);
    EXECUTE format('CREATE TRIGGER changed AFTER UPDATE ON varnel.r%s FOR EACH ROW '
                   'WHEN (ROW(OLD.id, OLD.ver%s) IS DISTINCT FROM ROW(NEW.id, NEW.ver%s)) '
                   'EXECUTE FUNCTION varnel.note_changed(%s)', p_id,
                   coalesce(', ' || cols, ''), coalesce(', ' || replace(cols, 'OLD.', 'NEW.'), ''), p_id);
    EXECUTE format('CREATE TRIGGER removed AFTER DELETE ON varnel.r%s FOR EACH ROW '
                   'EXECUTE FUNCTION varnel.note_removed(%s)', p_id, p_id);
END $$;
REVOKE ALL ON FUNCTION varnel.equip_file(bigint) FROM PUBLIC;
SELECT varnel.equip_file(id) FROM varnel.files;
)sql";

// Step 3: what a file keeps beside a record (a case's interest terms and the
// modifications of its order), each row of a record of a file; a record's delete removes
// its terms, a file's removal all of its.
const char* const step_3 = R"sql(
CREATE TABLE varnel.terms(
    file_id bigint NOT NULL REFERENCES varnel.files ON DELETE CASCADE,
    record bigint NOT NULL,
    ver bigint NOT NULL,
    rule_set text NOT NULL,
    interest_from text NOT NULL,
    custom_rules text NOT NULL,
    PRIMARY KEY (file_id, record));
CREATE TABLE varnel.modifications(
    file_id bigint NOT NULL REFERENCES varnel.files ON DELETE CASCADE,
    record bigint NOT NULL,
    from_date text NOT NULL,
    amount bigint NOT NULL,
    frequency integer NOT NULL,
    note text NOT NULL,
    PRIMARY KEY (file_id, record, from_date));
GRANT SELECT, INSERT, UPDATE, DELETE ON varnel.terms, varnel.modifications TO varnel_clerks;

CREATE OR REPLACE FUNCTION varnel.note_removed() RETURNS trigger LANGUAGE plpgsql
SECURITY DEFINER SET search_path = varnel, pg_temp AS $$
BEGIN
    INSERT INTO varnel.history(file_id, file_name, record, action, who, at, before)
        SELECT f.id, f.name, OLD.id, 'delete', session_user, now(), to_jsonb(OLD) - 'pos'
          FROM varnel.files f WHERE f.id = TG_ARGV[0]::bigint;
    DELETE FROM varnel.terms WHERE file_id = TG_ARGV[0]::bigint AND record = OLD.id;
    DELETE FROM varnel.modifications WHERE file_id = TG_ARGV[0]::bigint AND record = OLD.id;
    PERFORM pg_notify('varnel_' || TG_ARGV[0], 'd ' || OLD.id);
    RETURN NULL;
END $$;
)sql";

// Step 4: where records came from (an import's 64-bit fingerprint of each source line),
// each row a mark of a file; it counts while its record is in the file, and a file's
// removal removes all of its.
const char* const step_4 = R"sql(
CREATE TABLE varnel.marks(
    file_id bigint NOT NULL REFERENCES varnel.files ON DELETE CASCADE,
    mark bigint NOT NULL,
    record bigint NOT NULL,
    note text NOT NULL,
    PRIMARY KEY (file_id, mark));
GRANT SELECT, INSERT, UPDATE, DELETE ON varnel.marks TO varnel_clerks;
)sql";

// Step 5: what makes the waited-on steps quick at a county's size.
// - The keys a search compares (the text a card holds, folded; a real as a card holds it)
//   of each file's short texts and reals, in a narrow table k<ID> beside its records with
//   an index per key, written by the records' triggers. Beside the records rather than on
//   them, so that a sort, which rewrites every record's place, rewrites no key index.
// - The triggers of each file are functions of its own (static SQL, planned once per
//   session), naming the file by a trigger argument instead of reading varnel.files.
// - varnel.files.top_pos, the highest place given, so that an add finds its place in the
//   file's row, which it locks anyway, instead of the highest place among the records.
// - Writers of a file take a shared transaction lock of its own, a sort the exclusive one:
//   a change needs no lock of the file's row unless it changes the sort state.
// - copy_file: a copy made as the owner, its records (with what is kept beside them and
//   the marks of where they came from) without one history row each; the
//   history has a row for a file removed (or replaced) and for a copy.
const char* const step_5 = R"sql(
ALTER TABLE varnel.files ADD COLUMN top_pos bigint NOT NULL DEFAULT 0;
GRANT UPDATE (top_pos) ON varnel.files TO varnel_clerks;
ALTER TABLE varnel.history DROP CONSTRAINT history_action_check;
ALTER TABLE varnel.history ADD CONSTRAINT history_action_check
    CHECK (action IN ('add', 'change', 'delete', 'remove', 'copy'));

-- The key of an open mark (ServerStore's open_mark_key).
CREATE FUNCTION varnel.open_mark_key(p_id bigint) RETURNS bigint LANGUAGE sql IMMUTABLE
PARALLEL SAFE AS $$ SELECT (1448234572::bigint << 32) | (p_id & 4294967295) $$;

-- Whether a field has a search key: a real, or a text of at most 80 characters as a card
-- holds it (its mask's length, else its size).
CREATE FUNCTION varnel.keyed(p_kind text, p_size integer, p_mask text) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$
SELECT p_kind = 'real' OR (p_kind = 'text' AND CASE WHEN p_mask <> '' THEN length(p_mask) <= 80
                                                    ELSE p_size BETWEEN 1 AND 80 END) $$;
-- A pattern that a text already in the mask matches (the fixed characters in their
-- places, at each entry position a character that is no line break or tab).
CREATE FUNCTION varnel.mask_pattern(p_mask text) RETURNS text LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    p text := '^';
    m text;
BEGIN
    FOR i IN 1 .. length(p_mask) LOOP
        m := substr(p_mask, i, 1);
        p := p || CASE WHEN m = ' ' THEN E'[^\n\r\t]'
                       WHEN m ~ '[A-Za-z0-9]' OR ascii(m) > 127 THEN m ELSE E'\\' || m END;
    END LOOP;
    RETURN p || '$';
END $$;
-- The SQL of a field's search key on the column col: the text a card holds for it,
-- folded (in its mask, or cut to its size), or the real a card holds (0 for not a number).
CREATE FUNCTION varnel.key_of(p_kind text, p_size integer, p_mask text, col text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
SELECT CASE WHEN p_kind = 'real'
            THEN format('CASE WHEN %1$s = ''NaN'' THEN 0 ELSE %1$s END', col)
            WHEN p_mask <> ''
            THEN format('varnel.fold(CASE WHEN %1$s ~ %2$L THEN %1$s ELSE varnel.fit_mask(%1$s, %3$L) END)',
                        col, varnel.mask_pattern(p_mask), p_mask)
            ELSE format('varnel.fold(left(%s, %s))', col, p_size) END $$;

-- A new empty cardfile's rows and records table, without its triggers.
CREATE FUNCTION varnel.make_file(p_name text, p_card text, p_records text, p_names text[],
                                 p_kinds text[], p_sizes integer[], p_masks text[])
RETURNS bigint LANGUAGE plpgsql SET search_path = varnel, pg_temp AS $$
DECLARE
    v_id bigint;
    v_cols text := '';
    v_type text;
    n integer := coalesce(cardinality(p_kinds), 0);
BEGIN
    IF p_name IS NULL OR p_name = '' OR length(p_name) > 255 OR strpos(p_name, '/') > 0 THEN
        RAISE EXCEPTION 'a file name of 1 to 255 characters without a slash is needed'
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    IF n > 1000 OR coalesce(cardinality(p_names), 0) <> n OR coalesce(cardinality(p_sizes), 0) <> n
       OR coalesce(cardinality(p_masks), 0) <> n THEN
        RAISE EXCEPTION 'the fields of a file are given by four lists of one length'
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    INSERT INTO varnel.files(name, card, records) VALUES (p_name, p_card, p_records)
        RETURNING id INTO v_id;
    FOR i IN 1 .. n LOOP
        v_type := CASE p_kinds[i] WHEN 'text' THEN 'text' WHEN 'real' THEN 'double precision'
                  WHEN 'long' THEN 'bigint' WHEN 'short' THEN 'bigint' WHEN 'choice' THEN 'bigint' END;
        IF v_type IS NULL THEN
            RAISE EXCEPTION 'no field kind %', p_kinds[i] USING ERRCODE = 'invalid_parameter_value';
        END IF;
        INSERT INTO varnel.fields(file_id, idx, name, kind, size, mask)
            VALUES (v_id, i, p_names[i], p_kinds[i], p_sizes[i], coalesce(p_masks[i], ''));
        v_cols := v_cols || format(', f%s %s NOT NULL', i, v_type);
    END LOOP;
    EXECUTE format('CREATE TABLE varnel.r%s (id bigint PRIMARY KEY, pos bigint NOT NULL, '
                   'ver bigint NOT NULL%s)', v_id, v_cols);
    EXECUTE format('CREATE INDEX r%s_order ON varnel.r%s (pos, id)', v_id, v_id);
    RETURN v_id;
END $$;

DROP FUNCTION varnel.equip_file(bigint);
-- What every records table gets: the clerks' data rights, its key table (filled from its
-- records, or copied from the key table of p_keys_from), and its triggers, which write the
-- history, the keys and the notices. A change is a change of anything but the place in the
-- file order (a sort tells nobody and writes no history).
CREATE OR REPLACE FUNCTION varnel.equip_file(p_id bigint, p_keys_from bigint DEFAULT 0)
RETURNS void LANGUAGE plpgsql SET search_path = varnel, pg_temp AS $$
DECLARE
    v_name text;
    all_cols text;
    k_cols text := '';
    k_defs text := '';
    k_of_a text := '';
    k_set text := '';
    k_old text := '';
    k_new text := '';
    f record;
    body text;
    head constant text := 'CREATE OR REPLACE FUNCTION varnel.r%s_%s() RETURNS trigger LANGUAGE '
                          'plpgsql SECURITY DEFINER SET search_path = varnel, pg_temp AS %L';
BEGIN
    SELECT name INTO v_name FROM varnel.files WHERE id = p_id;
    SELECT string_agg(format('OLD.f%s', idx), ', ' ORDER BY idx) INTO all_cols
      FROM varnel.fields WHERE file_id = p_id;
    FOR f IN SELECT idx, kind, size, mask FROM varnel.fields WHERE file_id = p_id ORDER BY idx LOOP
        CONTINUE WHEN NOT varnel.keyed(f.kind, f.size, f.mask);
        k_cols := k_cols || format(', f%s', f.idx);
        k_defs := k_defs || format(', f%s %s NOT NULL', f.idx,
                                   CASE WHEN f.kind = 'real' THEN 'double precision'
                                        ELSE 'text COLLATE "C"' END);
        k_of_a := k_of_a || ', ' || varnel.key_of(f.kind, f.size, f.mask, format('a.f%s', f.idx));
        k_set := k_set || format(', f%s = ', f.idx)
                 || varnel.key_of(f.kind, f.size, f.mask, format('NEW.f%s', f.idx));
        k_old := k_old || format(', OLD.f%s', f.idx);
        k_new := k_new || format(', NEW.f%s', f.idx);
    END LOOP;
    IF to_regclass(format('varnel.k%s', p_id)) IS NULL THEN
        EXECUTE format('CREATE TABLE varnel.k%s (id bigint PRIMARY KEY%s)', p_id, k_defs);
        IF p_keys_from <> 0 THEN
            EXECUTE format('INSERT INTO varnel.k%s SELECT * FROM varnel.k%s', p_id, p_keys_from);
        ELSE
            EXECUTE format('INSERT INTO varnel.k%s (id%s) SELECT a.id%s FROM varnel.r%s a', p_id,
                           k_cols, k_of_a, p_id);
        END IF;
        FOR f IN SELECT idx FROM varnel.fields
                  WHERE file_id = p_id AND varnel.keyed(kind, size, mask) LOOP
            EXECUTE format('CREATE INDEX k%s_f%s ON varnel.k%s (f%s)', p_id, f.idx, p_id, f.idx);
        END LOOP;
        EXECUTE format('GRANT SELECT ON varnel.k%s TO varnel_clerks', p_id);
    END IF;
    EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON varnel.r%s TO varnel_clerks', p_id);

    body := format($b$BEGIN
    INSERT INTO varnel.history(file_id, file_name, record, action, who, at, after)
        SELECT %1$s, TG_ARGV[0], a.id, 'add', session_user, now(), to_jsonb(a) - 'pos' FROM added a;
    INSERT INTO varnel.k%1$s (id%2$s) SELECT a.id%3$s FROM added a;
    PERFORM pg_notify('varnel_%1$s', 'a');
    RETURN NULL;
END$b$, p_id, k_cols, k_of_a);
    EXECUTE format(head, p_id, 'added', body);
    body := format($b$BEGIN
    INSERT INTO varnel.history(file_id, file_name, record, action, who, at, before, after)
        VALUES (%1$s, TG_ARGV[0], NEW.id, 'change', session_user, now(), to_jsonb(OLD) - 'pos',
                to_jsonb(NEW) - 'pos');
    IF ROW(OLD.id%2$s) IS DISTINCT FROM ROW(NEW.id%3$s) THEN
        UPDATE varnel.k%1$s SET id = NEW.id%4$s WHERE id = OLD.id;
    END IF;
    PERFORM pg_notify('varnel_%1$s', 'c ' || NEW.id);
    RETURN NULL;
END$b$, p_id, k_old, k_new, k_set);
    EXECUTE format(head, p_id, 'changed', body);
    body := format($b$BEGIN
    INSERT INTO varnel.history(file_id, file_name, record, action, who, at, before)
        VALUES (%1$s, TG_ARGV[0], OLD.id, 'delete', session_user, now(), to_jsonb(OLD) - 'pos');
    DELETE FROM varnel.terms WHERE file_id = %1$s AND record = OLD.id;
    DELETE FROM varnel.modifications WHERE file_id = %1$s AND record = OLD.id;
    DELETE FROM varnel.k%1$s WHERE id = OLD.id;
    PERFORM pg_notify('varnel_%1$s', 'd ' || OLD.id);
    RETURN NULL;
END$b$, p_id);
    EXECUTE format(head, p_id, 'removed', body);
    EXECUTE format('REVOKE ALL ON FUNCTION varnel.r%1$s_added(), varnel.r%1$s_changed(), '
                   'varnel.r%1$s_removed() FROM PUBLIC', p_id);

    EXECUTE format('DROP TRIGGER IF EXISTS added ON varnel.r%s', p_id);
    EXECUTE format('DROP TRIGGER IF EXISTS changed ON varnel.r%s', p_id);
    EXECUTE format('DROP TRIGGER IF EXISTS removed ON varnel.r%s', p_id);
    EXECUTE format('CREATE TRIGGER added AFTER INSERT ON varnel.r%s REFERENCING NEW TABLE AS added '
                   'FOR EACH STATEMENT EXECUTE FUNCTION varnel.r%s_added(%L)', p_id, p_id, v_name);
    EXECUTE format('CREATE TRIGGER changed AFTER UPDATE ON varnel.r%s FOR EACH ROW '
                   'WHEN (ROW(OLD.id, OLD.ver%s) IS DISTINCT FROM ROW(NEW.id, NEW.ver%s)) '
                   'EXECUTE FUNCTION varnel.r%s_changed(%L)', p_id,
                   coalesce(', ' || all_cols, ''),
                   coalesce(', ' || replace(all_cols, 'OLD.', 'NEW.'), ''), p_id, v_name);
    EXECUTE format('CREATE TRIGGER removed AFTER DELETE ON varnel.r%s FOR EACH ROW '
                   'EXECUTE FUNCTION varnel.r%s_removed(%L)', p_id, p_id, v_name);
END $$;
REVOKE ALL ON FUNCTION varnel.equip_file(bigint, bigint), varnel.make_file(text, text, text,
    text[], text[], integer[], text[]) FROM PUBLIC;

CREATE OR REPLACE FUNCTION varnel.create_file(p_name text, p_card text, p_records text,
                                              p_names text[], p_kinds text[], p_sizes integer[],
                                              p_masks text[])
RETURNS bigint LANGUAGE plpgsql SECURITY DEFINER SET search_path = varnel, pg_temp AS $$
DECLARE
    v_id bigint;
BEGIN
    v_id := varnel.make_file(p_name, p_card, p_records, p_names, p_kinds, p_sizes, p_masks);
    PERFORM varnel.equip_file(v_id);
    RETURN v_id;
END $$;

-- Removes a cardfile (New or a copy over it, a removal), telling the history how many
-- records it held. The caller holds the file's open mark exclusively.
CREATE OR REPLACE FUNCTION varnel.drop_file(p_id bigint) RETURNS void LANGUAGE plpgsql
SECURITY DEFINER SET search_path = varnel, pg_temp AS $$
DECLARE
    v_name text;
    v_count bigint := 0;
BEGIN
    SELECT name INTO v_name FROM varnel.files WHERE id = p_id;
    IF NOT FOUND THEN RETURN; END IF;
    IF to_regclass(format('varnel.r%s', p_id)) IS NOT NULL THEN
        EXECUTE format('SELECT count(*) FROM varnel.r%s', p_id) INTO v_count;
    END IF;
    INSERT INTO varnel.history(file_id, file_name, record, action, who, at, before)
        VALUES (p_id, v_name, 0, 'remove', session_user, now(), jsonb_build_object('records', v_count));
    EXECUTE format('DROP TABLE IF EXISTS varnel.r%1$s, varnel.k%1$s', p_id);
    EXECUTE format('DROP FUNCTION IF EXISTS varnel.r%1$s_added(), varnel.r%1$s_changed(), '
                   'varnel.r%1$s_removed()', p_id);
    DELETE FROM varnel.files WHERE id = p_id;
END $$;

-- A copy of the file p_source under a new name, in the caller's transaction: its records
-- with their ids, places and versions, their keys, what it keeps beside them, the next id
-- and the sort state; one history row tells the copy.
CREATE FUNCTION varnel.copy_file(p_source bigint, p_name text) RETURNS bigint LANGUAGE plpgsql
SECURITY DEFINER SET search_path = varnel, pg_temp AS $$
DECLARE
    v_id bigint;
    v_from text;
    v_count bigint;
BEGIN
    SELECT varnel.make_file(p_name, f.card, f.records,
               (SELECT array_agg(name ORDER BY idx) FROM varnel.fields WHERE file_id = f.id),
               (SELECT array_agg(kind ORDER BY idx) FROM varnel.fields WHERE file_id = f.id),
               (SELECT array_agg(size ORDER BY idx) FROM varnel.fields WHERE file_id = f.id),
               (SELECT array_agg(mask ORDER BY idx) FROM varnel.fields WHERE file_id = f.id)),
           f.name
      INTO v_id, v_from FROM varnel.files f WHERE f.id = p_source;
    IF v_id IS NULL THEN
        RAISE EXCEPTION 'no file %', p_source USING ERRCODE = 'undefined_table';
    END IF;
    EXECUTE format('INSERT INTO varnel.r%s SELECT * FROM varnel.r%s', v_id, p_source);
    GET DIAGNOSTICS v_count = ROW_COUNT;
    PERFORM varnel.equip_file(v_id, p_source);
    INSERT INTO varnel.terms SELECT v_id, record, ver, rule_set, interest_from, custom_rules
      FROM varnel.terms WHERE file_id = p_source;
    INSERT INTO varnel.modifications SELECT v_id, record, from_date, amount, frequency, note
      FROM varnel.modifications WHERE file_id = p_source;
    INSERT INTO varnel.marks SELECT v_id, mark, record, note
      FROM varnel.marks WHERE file_id = p_source;
    UPDATE varnel.files AS t SET next_id = s.next_id, sort_keys = s.sort_keys,
           sort_misplaced = s.sort_misplaced, top_pos = s.top_pos
      FROM varnel.files s WHERE s.id = p_source AND t.id = v_id;
    INSERT INTO varnel.history(file_id, file_name, record, action, who, at, after)
        VALUES (v_id, p_name, 0, 'copy', session_user, now(),
                jsonb_build_object('from', v_from, 'records', v_count));
    RETURN v_id;
END $$;
REVOKE ALL ON FUNCTION varnel.copy_file(bigint, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION varnel.copy_file(bigint, text) TO varnel_clerks;

DO $$
DECLARE
    f record;
BEGIN
    FOR f IN SELECT id FROM varnel.files LOOP
        CONTINUE WHEN to_regclass(format('varnel.r%s', f.id)) IS NULL;
        EXECUTE format('UPDATE varnel.files SET top_pos = coalesce((SELECT max(pos) FROM '
                       'varnel.r%s), 0) WHERE id = %s', f.id, f.id);
        PERFORM varnel.equip_file(f.id);
    END LOOP;
END $$;
)sql";

const char* const steps[] = {step_1, step_2, step_3, step_4, step_5};
static_assert(sizeof steps / sizeof steps[0] == schema_version);

// Taken for the length of a creation or an update, so that two programs never do it at
// once: the second finds it done.
constexpr const char* schema_lock = "SELECT pg_advisory_xact_lock(1448234572, 0)";

int current_version(pg::Connection& c) {
    pg::Result has = c.exec("SELECT to_regclass('varnel.meta') IS NOT NULL");
    if (!has.boolean(0, 0)) {
        pg::Result schema = c.exec("SELECT count(*) FROM pg_namespace WHERE nspname = 'varnel'");
        return schema.int64(0, 0) > 0 ? -1 : 0;
    }
    pg::Result v = c.exec("SELECT value FROM varnel.meta WHERE key = 'schema_version'");
    if (v.rows() != 1) return -1;
    const std::string text(v.text(0, 0));
    try {
        return std::stoi(text);
    } catch (const std::exception&) {
        return -1;
    }
}

// The database holds nothing of anyone else's: no tables, views or sequences outside the
// system's own schemas.
bool database_empty(pg::Connection& c) {
    pg::Result r = c.exec(
        "SELECT count(*) FROM pg_class k JOIN pg_namespace n ON n.oid = k.relnamespace "
        "WHERE n.nspname NOT IN ('pg_catalog', 'information_schema') "
        "AND n.nspname NOT LIKE 'pg_toast%' AND n.nspname NOT LIKE 'pg_temp%'");
    return r.int64(0, 0) == 0;
}

void ensure_clerks_role(pg::Connection& c, const std::string& where) {
    pg::Result r = c.exec("SELECT count(*) FROM pg_roles WHERE rolname = 'varnel_clerks'");
    if (r.int64(0, 0) > 0) return;
    try {
        c.exec("CREATE ROLE varnel_clerks NOLOGIN");
    } catch (const pg::PgError& e) {
        if (e.lost()) throw;
        throw StoreError("The group role varnel_clerks does not exist on " + where + " and " +
                         c.user() +
                         " cannot make it: the administrator makes it with CREATE ROLE "
                         "varnel_clerks NOLOGIN.");
    }
}

void apply_steps(pg::Connection& c, int from, int to) {
    for (int v = from; v < to; ++v) c.exec(steps[v]);
    c.exec(from == 0 ? "INSERT INTO varnel.meta(key, value) VALUES ('schema_version', '" +
                           std::to_string(to) + "')"
                     : "UPDATE varnel.meta SET value = '" + std::to_string(to) +
                           "' WHERE key = 'schema_version'");
}

void bring_to(pg::Connection& c, const std::string& where, int to) {
    pg::Transaction tx(c);
    c.exec(schema_lock);
    const int now = current_version(c);
    if (now < 0)
        throw StoreError("The database " + c.database() + " on " + where +
                         " holds a damaged Varnel layout: its version cannot be read.");
    if (now > schema_version)
        throw StoreError("The files on " + where + " were laid out by a newer version of Varnel.",
                         FileProblem::newer_format);
    if (now >= to) return;
    if (now == 0 && !database_empty(c))
        throw StoreError("The database " + c.database() + " on " + where +
                         " holds other data and no Varnel files: Varnel keeps its files in a "
                         "database of their own.");
    ensure_clerks_role(c, where);
    try {
        apply_steps(c, now, to);
    } catch (const pg::PgError& e) {
        if (e.lost() || e.sqlstate() != pg::state::insufficient_privilege) throw;
        throw StoreError(
            now == 0 ? "The database " + c.database() + " on " + where +
                           " holds no Varnel files yet, and " + c.user() +
                           " may not lay them out: the office's owner opens it first."
                     : "The files on " + where +
                           " were laid out by an older version of Varnel, "
                           "and " +
                           c.user() +
                           " may not bring them up to date: the office's owner opens them once "
                           "with this version.",
            FileProblem::outdated_read_only);
    }
    tx.commit();
}

}  // namespace

std::string sort_date_expr(const std::string& column) {
    const std::string& c = column;
    return "(CASE WHEN " + c + " ~ '^[0-9]{2}.[0-9]{2}.[0-9]{4}$' THEN substr(" + c +
           ", 7, 4)::bigint * 10000 + substr(" + c + ", 1, 2)::bigint * 100 + substr(" + c +
           ", 4, 2)::bigint ELSE varnel.sort_date(" + c + ") END)";
}

void ensure_schema(pg::Connection& c, const std::string& where) {
    // The usual case, a layout that is up to date, costs one statement and no lock.
    try {
        pg::Result v = c.exec("SELECT value FROM varnel.meta WHERE key = 'schema_version'");
        if (v.rows() == 1 && v.text(0, 0) == std::to_string(schema_version)) return;
    } catch (const pg::PgError& e) {
        if (e.lost() ||
            (e.sqlstate() != pg::state::undefined_table &&
             e.sqlstate() != pg::state::insufficient_privilege && e.sqlstate() != "3F000"))
            throw;
    }
    bring_to(c, where, schema_version);
}

void migrate_to(pg::Connection& c, int to) {
    bring_to(c, "the server", to);
}

}  // namespace varnel::server
