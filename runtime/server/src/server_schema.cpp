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

const char* const steps[] = {step_1, step_2, step_3, step_4};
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
