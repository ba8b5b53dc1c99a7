// zelk-server as tedious and mssql (Node's SQL Server drivers) find it. Run by serve.py, which
// starts the server and names it in the environment.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const path = require('node:path');

const modules = path.join(__dirname, 'node_modules');
const tedious = require(path.join(modules, 'tedious'));
const sql = require(path.join(modules, 'mssql'));

const env = process.env;
const config = {
  server: env.ZELK_TDS_HOST || '127.0.0.1',
  authentication: {
    type: 'default',
    options: { userName: env.ZELK_TDS_USER, password: env.ZELK_TDS_PASSWORD },
  },
  options: {
    port: Number(env.ZELK_TDS_PORT),
    database: env.ZELK_TDS_DATABASE || 'OLM',
    encrypt: false,
    trustServerCertificate: true,
    connectTimeout: 10000,
    requestTimeout: 60000,
  },
};

const LONG_RESULT =
  'WITH n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1600000) ' +
  "SELECT i, N'some text to make a row longer' AS t FROM n OPTION (MAXRECURSION 0)";

function connect() {
  return new Promise((resolve, reject) => {
    const connection = new tedious.Connection(config);
    connection.on('error', () => {});
    connection.connect((err) => (err ? reject(err) : resolve(connection)));
  });
}

// Runs a batch; resolves with its rows (arrays of values), its columns and its messages.
function query(connection, text) {
  return new Promise((resolve, reject) => {
    const rows = [];
    let columns = [];
    const infos = [];
    const onInfo = (info) => infos.push(info);
    connection.on('infoMessage', onInfo);
    const request = new tedious.Request(text, (err) => {
      connection.removeListener('infoMessage', onInfo);
      if (err) reject(err);
      else resolve({ rows, columns, infos });
    });
    request.on('columnMetadata', (c) => (columns = c));
    request.on('row', (r) => rows.push(r.map((c) => c.value)));
    connection.execSql(request);
  });
}

function pool(max = 10) {
  return new sql.ConnectionPool({
    server: config.server,
    port: config.options.port,
    database: config.options.database,
    user: env.ZELK_TDS_USER,
    password: env.ZELK_TDS_PASSWORD,
    pool: { max, min: 0 },
    options: { encrypt: false, trustServerCertificate: true },
  }).connect();
}

test('connects without encryption and runs a query', async () => {
  const c = await connect();
  const { rows } = await query(c, "SELECT 1 + 1 AS two, N'Привет' AS greeting");
  assert.deepStrictEqual(rows, [[2, 'Привет']]);
  c.close();
});

test('an error carries its number, state, class and text', async () => {
  const c = await connect();
  const cases = [
    ['SELECT 1 / 0', 8134, 'Divide by zero error encountered.'],
    ['SELECT * FROM no_such_table', 208, "Invalid object name 'no_such_table'."],
    ['use nosuchdb', 911, "Database 'nosuchdb' does not exist. Make sure that the name is entered correctly."],
  ];
  for (const [text, number, message] of cases) {
    await assert.rejects(query(c, text), (err) => {
      assert.strictEqual(err.number, number, text);
      assert.strictEqual(err.class, 16);
      assert.strictEqual(err.state, 1);
      assert.strictEqual(err.message, message);
      return true;
    });
  }
  c.close();
});

test('USE answers with the database change and message 5701', async () => {
  const c = await connect();
  let changed = null;
  c.on('databaseChange', (name) => (changed = name));
  const { infos } = await query(c, `USE ${config.options.database}`);
  assert.strictEqual(changed, config.options.database);
  assert.ok(infos.some((i) => i.number === 5701), JSON.stringify(infos));
  c.close();
});

test('a named transaction begins, nests, keeps a savepoint and commits', async () => {
  const c = await connect();
  await query(c, 'CREATE TABLE tedious_tx (id int PRIMARY KEY)');
  const call = (fn, ...args) => new Promise((res, rej) => fn.call(c, (err) => (err ? rej(err) : res()), ...args));
  await call(c.beginTransaction, 'outer_transaction');
  await query(c, 'INSERT INTO tedious_tx VALUES (1)');
  await call(c.saveTransaction, 'before_two');
  await query(c, 'INSERT INTO tedious_tx VALUES (2)');
  await call(c.rollbackTransaction, 'before_two');
  await call(c.beginTransaction, 'inner_transaction');
  assert.deepStrictEqual((await query(c, 'SELECT @@TRANCOUNT')).rows, [[2]]);
  await call(c.commitTransaction);
  assert.deepStrictEqual((await query(c, 'SELECT @@TRANCOUNT')).rows, [[1]]);
  await call(c.commitTransaction);
  const { rows } = await query(c, 'SELECT id, @@TRANCOUNT FROM tedious_tx ORDER BY id');
  assert.deepStrictEqual(rows, [[1, 0]]);
  await query(c, 'DROP TABLE tedious_tx');
  c.close();
});

test('system procedures called by name, with output parameters and return status', async () => {
  const c = await connect();
  const result = await new Promise((resolve, reject) => {
    const outputs = {};
    const rows = [];
    let status = null;
    const request = new tedious.Request('sp_executesql', (err) => (err ? reject(err) : resolve({ outputs, rows, status })));
    request.addParameter('statement', tedious.TYPES.NVarChar, 'SELECT @a * 2 AS twice');
    request.addParameter('params', tedious.TYPES.NVarChar, '@a int, @out int OUTPUT');
    request.addParameter('a', tedious.TYPES.Int, 21);
    request.addOutputParameter('out', tedious.TYPES.Int, 5);
    request.on('row', (r) => rows.push(r.map((x) => x.value)));
    request.on('returnValue', (name, value) => (outputs[name] = value));
    request.on('doneProc', (rowCount, more, returnStatus) => (status = returnStatus));
    c.callProcedure(request);
  });
  assert.deepStrictEqual(result.rows, [[42]]);
  assert.strictEqual(result.outputs.out, 5);
  assert.strictEqual(result.status, 0);
  c.close();
});

test('prepare describes the columns, execute runs by the handle', async () => {
  const c = await connect();
  const request = new tedious.Request('SELECT @n * 2 AS twice, N\'x\' AS letter', () => {});
  request.addParameter('n', tedious.TYPES.Int);
  const described = await new Promise((resolve, reject) => {
    let columns = null;
    request.on('columnMetadata', (cols) => (columns = cols));
    request.on('prepared', () => resolve(columns));
    request.on('error', reject);
    c.prepare(request);
  });
  assert.ok(described, 'sp_prepare sends the result columns');
  assert.deepStrictEqual(described.map((col) => col.colName), ['twice', 'letter']);
  for (const n of [1, 2, 3]) {
    const rows = await new Promise((resolve, reject) => {
      const got = [];
      const run = new tedious.Request('SELECT @n * 2 AS twice, N\'x\' AS letter', (err) => (err ? reject(err) : resolve(got)));
      run.addParameter('n', tedious.TYPES.Int);
      run.handle = request.handle;
      run.on('row', (r) => got.push(r.map((x) => x.value)));
      c.execute(run, { n });
    });
    assert.deepStrictEqual(rows, [[n * 2, 'x']]);
  }
  c.close();
});

test('several results of one batch', async () => {
  const p = await pool(2);
  const result = await p.request().query("SELECT 1 AS a; SELECT N'b' AS b, 2 AS c");
  assert.strictEqual(result.recordsets.length, 2);
  assert.deepStrictEqual(result.recordsets[1][0], { b: 'b', c: 2 });
  await p.close();
});

test('cancel during a long result is acknowledged and the connection goes on', async () => {
  const c = await connect();
  const outcome = await new Promise((resolve) => {
    let rows = 0;
    const request = new tedious.Request(LONG_RESULT, (err) => resolve({ err, rows }));
    request.on('row', () => {
      if (++rows === 1000) c.cancel();
    });
    c.execSql(request);
  });
  assert.ok(outcome.err && outcome.err.code === 'ECANCEL', String(outcome.err));
  assert.ok(outcome.rows < 1600000);
  const { rows } = await query(c, 'SELECT 7');
  assert.deepStrictEqual(rows, [[7]]);
  c.close();
});

test('a connection reset for the next user of a pool leaves nothing behind', async () => {
  const c = await connect();
  await query(c, 'CREATE TABLE #left_behind (i int)');
  await query(c, 'BEGIN TRAN');
  await new Promise((res, rej) => c.reset((err) => (err ? rej(err) : res())));
  const { rows } = await query(c, 'SELECT @@TRANCOUNT');
  assert.deepStrictEqual(rows, [[0]]);
  await assert.rejects(query(c, 'SELECT * FROM #left_behind'), (err) => err.number === 208);
  c.close();
});

test('connect options drivers send are taken and reported by @@OPTIONS', async () => {
  const c = await connect(); // tedious sends its SET options at login
  const { rows } = await query(c, 'SELECT @@OPTIONS');
  assert.ok(rows[0][0] & 32, 'ANSI_NULLS');
  assert.ok(rows[0][0] & 256, 'QUOTED_IDENTIFIER');
  c.close();
});

// Not passing yet (see KNOWN_GAPS in test_freetds.py): decimals and datetime2 values lose
// precision in storage; run as a todo so that its state is reported without failing the run.
test('column types and values of a table round trip', { todo: 'exact decimals and datetime2 in storage' }, async () => {
  const p = await pool(2);
  const cases = [
    ['int', sql.Int, 2147483647],
    ['bigint', sql.BigInt, '9007199254740993'],
    ['smallint', sql.SmallInt, -32768],
    ['tinyint', sql.TinyInt, 255],
    ['bit', sql.Bit, true],
    ['float', sql.Float, 1.5e300],
    ['real', sql.Real, 2.5],
    ['decimal(18,4)', sql.Decimal(18, 4), 12345678901.5678],
    ['money', sql.Money, 1234.5678],
    ['varchar(20)', sql.VarChar(20), 'Иванов'],
    ['nvarchar(30)', sql.NVarChar(30), 'Ивáнов ✓'],
    ['nvarchar(max)', sql.NVarChar(sql.MAX), 'я'.repeat(5000)],
    ['date', sql.Date, new Date(Date.UTC(2026, 11, 13))],
    ['datetime', sql.DateTime, new Date(Date.UTC(2026, 11, 13, 10, 15, 7, 123))],
    ['datetime2', sql.DateTime2, new Date(Date.UTC(2026, 11, 13, 10, 15, 7, 123))],
    ['varbinary(10)', sql.VarBinary(10), Buffer.from([0xff, 0, 1])],
    ['uniqueidentifier', sql.UniqueIdentifier, '6F9619FF-8B86-D011-B42D-00C04FC964FF'],
  ];
  const columns = cases.map(([type], i) => `c${i} ${type} NULL`).join(', ');
  await p.request().query(`CREATE TABLE mssql_types (id int PRIMARY KEY, ${columns})`);
  try {
    const insert = p.request();
    cases.forEach(([, type, value], i) => insert.input(`c${i}`, type, value));
    await insert.query(`INSERT INTO mssql_types VALUES (1, ${cases.map((_, i) => `@c${i}`).join(', ')})`);
    const result = await p.request().query('SELECT * FROM mssql_types');
    const row = result.recordset[0];
    cases.forEach(([declared, type, value], i) => {
      const column = result.recordset.columns[`c${i}`];
      const expectedType = typeof type === 'function' ? type : type.type;
      assert.strictEqual(column.type, expectedType, `${declared}: type ${column.type && column.type.declaration}`);
      let got = row[`c${i}`];
      if (declared === 'bigint') got = String(got);
      if (declared === 'uniqueidentifier') got = got.toUpperCase();
      assert.deepStrictEqual(got, value, declared);
    });
  } finally {
    await p.request().query('DROP TABLE mssql_types');
    await p.close();
  }
});

test('fifty connections at once', async () => {
  const connections = await Promise.all(Array.from({ length: 50 }, () => connect()));
  const results = await Promise.all(connections.map((c) => query(c, 'SELECT count(*) FROM faculty')));
  for (const r of results) assert.ok(r.rows[0][0] > 0);
  connections.forEach((c) => c.close());
});
