-- Sync state without the auth epoch; discounts and services; amounts, not hundredths.
CREATE TABLE IF NOT EXISTS "businesses" ("id" TEXT NOT NULL, "name" TEXT NOT NULL, "logo" TEXT NULL, "phone" TEXT NULL, "address" TEXT NULL, "currency" TEXT NOT NULL DEFAULT 'USD', "block_sale_when_out_of_stock" INTEGER NOT NULL DEFAULT 1 CHECK ("block_sale_when_out_of_stock" IN (0, 1)), "discount_enabled" INTEGER NOT NULL DEFAULT 0 CHECK ("discount_enabled" IN (0, 1)), "discount_mode" TEXT NOT NULL DEFAULT 'seller', "discount_value" REAL NOT NULL DEFAULT 0.0, "tax_percent" REAL NOT NULL DEFAULT 0.0, "service_charge_percent" REAL NOT NULL DEFAULT 0.0, "min_stock_quantity_alert" INTEGER NOT NULL DEFAULT 10, "sync_enabled" INTEGER NOT NULL DEFAULT 0 CHECK ("sync_enabled" IN (0, 1)), "sync_code" TEXT NOT NULL DEFAULT '000000', "sync_status" TEXT NOT NULL DEFAULT 'pending', "created_at" INTEGER NOT NULL, PRIMARY KEY ("id"));
CREATE TABLE IF NOT EXISTS "business_devices" ("id" TEXT NOT NULL, "business_id" TEXT NOT NULL REFERENCES businesses (id) ON DELETE CASCADE, "device_code" TEXT NOT NULL, "created_at" INTEGER NOT NULL, "sync_status" TEXT NOT NULL DEFAULT 'pending', PRIMARY KEY ("id"), UNIQUE(business_id, device_code));
CREATE TABLE IF NOT EXISTS "sync_states" ("business_id" TEXT NOT NULL REFERENCES businesses (id) ON DELETE CASCADE, "last_pulled_cursor" INTEGER NOT NULL DEFAULT 0, "last_pull_at" INTEGER NULL, "last_push_at" INTEGER NULL, "last_error" TEXT NULL, PRIMARY KEY ("business_id"));
CREATE TABLE IF NOT EXISTS "payment_methods" ("id" TEXT NOT NULL, "business_id" TEXT NOT NULL REFERENCES businesses (id) ON DELETE CASCADE, "name" TEXT NOT NULL, "sort_order" INTEGER NOT NULL DEFAULT 0, "deleted_at" INTEGER NULL, "sync_status" TEXT NOT NULL DEFAULT 'pending', PRIMARY KEY ("id"));
CREATE TABLE IF NOT EXISTS "categories" ("id" TEXT NOT NULL, "business_id" TEXT NOT NULL REFERENCES businesses (id) ON DELETE CASCADE, "name" TEXT NOT NULL, "created_at" INTEGER NOT NULL, "sync_status" TEXT NOT NULL DEFAULT 'pending', PRIMARY KEY ("id"));
CREATE TABLE IF NOT EXISTS "products" ("id" TEXT NOT NULL, "business_id" TEXT NOT NULL REFERENCES businesses (id) ON DELETE CASCADE, "name" TEXT NOT NULL, "description" TEXT NULL, "price" REAL NOT NULL, "cost_price" REAL NOT NULL DEFAULT 0.0, "stock_qty" INTEGER NOT NULL DEFAULT 0, "sku" TEXT NULL, "barcode" TEXT NULL, "image" TEXT NULL, "category_id" TEXT NULL REFERENCES categories (id) ON DELETE SET NULL, "is_available" INTEGER NOT NULL DEFAULT 1 CHECK ("is_available" IN (0, 1)), "is_service" INTEGER NOT NULL DEFAULT 0 CHECK ("is_service" IN (0, 1)), "created_at" INTEGER NOT NULL, "updated_at" INTEGER NOT NULL, "sync_status" TEXT NOT NULL DEFAULT 'pending', PRIMARY KEY ("id"));
CREATE TABLE IF NOT EXISTS "staff_users" ("id" TEXT NOT NULL, "business_id" TEXT NOT NULL REFERENCES businesses (id) ON DELETE CASCADE, "display_name" TEXT NOT NULL, "role" TEXT NOT NULL, "pin_salt" TEXT NOT NULL, "pin_hash" TEXT NOT NULL, "is_active" INTEGER NOT NULL DEFAULT 1 CHECK ("is_active" IN (0, 1)), "created_at" INTEGER NOT NULL, "sync_status" TEXT NOT NULL DEFAULT 'pending', PRIMARY KEY ("id"));
CREATE TABLE IF NOT EXISTS "sales" ("id" TEXT NOT NULL, "business_id" TEXT NOT NULL REFERENCES businesses (id) ON DELETE CASCADE, "total_amount" REAL NOT NULL, "discount_amount" REAL NOT NULL DEFAULT 0.0, "service_charge_amount" REAL NOT NULL DEFAULT 0.0, "tax_amount" REAL NOT NULL DEFAULT 0.0, "final_amount" REAL NOT NULL, "payment_method" TEXT NOT NULL, "created_at" INTEGER NOT NULL, "user_id" TEXT NULL REFERENCES staff_users (id) ON DELETE SET NULL, "device_id" TEXT NOT NULL REFERENCES business_devices (id) ON DELETE RESTRICT, "device_code" TEXT NOT NULL, "device_sequence" INTEGER NOT NULL, "sale_number" TEXT NOT NULL, "refunded_at" INTEGER NULL, "sync_status" TEXT NOT NULL DEFAULT 'pending', PRIMARY KEY ("id"), UNIQUE(business_id, device_id, device_sequence), UNIQUE(business_id, sale_number));
CREATE TABLE IF NOT EXISTS "sale_payment_splits" ("id" TEXT NOT NULL, "sale_id" TEXT NOT NULL REFERENCES sales (id) ON DELETE CASCADE, "method_name" TEXT NOT NULL, "amount" REAL NOT NULL, "sync_status" TEXT NOT NULL DEFAULT 'pending', PRIMARY KEY ("id"));
CREATE TABLE IF NOT EXISTS "sale_items" ("id" TEXT NOT NULL, "sale_id" TEXT NOT NULL REFERENCES sales (id) ON DELETE CASCADE, "product_id" TEXT NOT NULL REFERENCES products (id) ON DELETE RESTRICT, "quantity" INTEGER NOT NULL, "price" REAL NOT NULL, "total" REAL NOT NULL, "sync_status" TEXT NOT NULL DEFAULT 'pending', PRIMARY KEY ("id"));
CREATE TABLE IF NOT EXISTS "stock_adjustments" ("id" TEXT NOT NULL, "business_id" TEXT NOT NULL REFERENCES businesses (id) ON DELETE CASCADE, "product_id" TEXT NOT NULL REFERENCES products (id) ON DELETE RESTRICT, "quantity_delta" INTEGER NOT NULL, "reason_code" TEXT NOT NULL, "note" TEXT NULL, "created_at" INTEGER NOT NULL, "user_id" TEXT NULL REFERENCES staff_users (id) ON DELETE SET NULL, "sync_status" TEXT NOT NULL DEFAULT 'pending', PRIMARY KEY ("id"));
CREATE TRIGGER IF NOT EXISTS trg_businesses_sync_pending_on_update
AFTER UPDATE ON businesses
FOR EACH ROW
WHEN NEW.sync_status = OLD.sync_status AND NEW.sync_status != 'pending'
BEGIN
  UPDATE businesses
  SET sync_status = 'pending'
  WHERE id = NEW.id;
END;
CREATE TRIGGER IF NOT EXISTS trg_business_devices_sync_pending_on_update
AFTER UPDATE ON business_devices
FOR EACH ROW
WHEN NEW.sync_status = OLD.sync_status AND NEW.sync_status != 'pending'
BEGIN
  UPDATE business_devices
  SET sync_status = 'pending'
  WHERE id = NEW.id;
END;
CREATE TRIGGER IF NOT EXISTS trg_payment_methods_sync_pending_on_update
AFTER UPDATE ON payment_methods
FOR EACH ROW
WHEN NEW.sync_status = OLD.sync_status AND NEW.sync_status != 'pending'
BEGIN
  UPDATE payment_methods
  SET sync_status = 'pending'
  WHERE id = NEW.id;
END;
CREATE TRIGGER IF NOT EXISTS trg_categories_sync_pending_on_update
AFTER UPDATE ON categories
FOR EACH ROW
WHEN NEW.sync_status = OLD.sync_status AND NEW.sync_status != 'pending'
BEGIN
  UPDATE categories
  SET sync_status = 'pending'
  WHERE id = NEW.id;
END;
CREATE TRIGGER IF NOT EXISTS trg_products_sync_pending_on_update
AFTER UPDATE ON products
FOR EACH ROW
WHEN NEW.sync_status = OLD.sync_status AND NEW.sync_status != 'pending'
BEGIN
  UPDATE products
  SET sync_status = 'pending'
  WHERE id = NEW.id;
END;
CREATE TRIGGER IF NOT EXISTS trg_staff_users_sync_pending_on_update
AFTER UPDATE ON staff_users
FOR EACH ROW
WHEN NEW.sync_status = OLD.sync_status AND NEW.sync_status != 'pending'
BEGIN
  UPDATE staff_users
  SET sync_status = 'pending'
  WHERE id = NEW.id;
END;
CREATE TRIGGER IF NOT EXISTS trg_sales_sync_pending_on_update
AFTER UPDATE ON sales
FOR EACH ROW
WHEN NEW.sync_status = OLD.sync_status AND NEW.sync_status != 'pending'
BEGIN
  UPDATE sales
  SET sync_status = 'pending'
  WHERE id = NEW.id;
END;
CREATE TRIGGER IF NOT EXISTS trg_sale_payment_splits_sync_pending_on_update
AFTER UPDATE ON sale_payment_splits
FOR EACH ROW
WHEN NEW.sync_status = OLD.sync_status AND NEW.sync_status != 'pending'
BEGIN
  UPDATE sale_payment_splits
  SET sync_status = 'pending'
  WHERE id = NEW.id;
END;
CREATE TRIGGER IF NOT EXISTS trg_sale_items_sync_pending_on_update
AFTER UPDATE ON sale_items
FOR EACH ROW
WHEN NEW.sync_status = OLD.sync_status AND NEW.sync_status != 'pending'
BEGIN
  UPDATE sale_items
  SET sync_status = 'pending'
  WHERE id = NEW.id;
END;
CREATE TRIGGER IF NOT EXISTS trg_stock_adjustments_sync_pending_on_update
AFTER UPDATE ON stock_adjustments
FOR EACH ROW
WHEN NEW.sync_status = OLD.sync_status AND NEW.sync_status != 'pending'
BEGIN
  UPDATE stock_adjustments
  SET sync_status = 'pending'
  WHERE id = NEW.id;
END;
INSERT INTO businesses (id, name, currency, discount_enabled, discount_mode, discount_value, tax_percent, min_stock_quantity_alert, sync_enabled, sync_code, sync_status, created_at) VALUES ('b1', 'Corner Cafe', 'EUR', 1, 'seller', 2.5, 7.5, 3, 1, 'AB3K9MNPQR', 'synced', 1700000000);
INSERT INTO businesses (id, name, created_at) VALUES ('b2', 'Second Shop', 1700000001);
INSERT INTO business_devices (id, business_id, device_code, created_at, sync_status) VALUES ('d1', 'b1', 'T1', 1700000000, 'synced');
INSERT INTO sync_states (business_id, last_pulled_cursor, last_pull_at, last_error) VALUES ('b1', 42, 1700000000, 'pull_exception');
INSERT INTO payment_methods (id, business_id, name, sort_order, sync_status) VALUES ('pm1', 'b1', 'Cash', 1, 'synced');
INSERT INTO categories (id, business_id, name, created_at, sync_status) VALUES ('c1', 'b1', 'Drinks', 1700000000, 'synced');
INSERT INTO products (id, business_id, name, price, cost_price, stock_qty, category_id, is_available, is_service, created_at, updated_at, sync_status) VALUES ('p1', 'b1', 'Tea', 0.125, 0.1, 5, 'c1', 1, 0, 1700000000, 1700000000, 'synced');
INSERT INTO staff_users (id, business_id, display_name, role, pin_salt, pin_hash, created_at, sync_status) VALUES ('s1', 'b1', 'Ada', 'admin', 'salt', 'hash', 1700000000, 'synced');
INSERT INTO sales (id, business_id, total_amount, final_amount, payment_method, created_at, user_id, device_id, device_code, device_sequence, sale_number, sync_status) VALUES ('sa1', 'b1', 12.5, 12.5, 'Cash', 1700000000, 's1', 'd1', 'T1', 1, 'QV-T1-00001', 'synced');
INSERT INTO sales (id, business_id, total_amount, discount_amount, tax_amount, final_amount, payment_method, created_at, device_id, device_code, device_sequence, sale_number, sync_status) VALUES ('sa2', 'b1', 19.99, 1.005, 1.42, 20.405, 'Card', 1700000060, 'd1', 'T1', 2, 'QV-T1-00002', 'synced');
INSERT INTO sale_payment_splits (id, sale_id, method_name, amount, sync_status) VALUES ('sp1', 'sa1', 'Cash', 10.0, 'synced');
INSERT INTO sale_items (id, sale_id, product_id, quantity, price, total, sync_status) VALUES ('si1', 'sa1', 'p1', 100, 0.125, 12.5, 'synced');
INSERT INTO stock_adjustments (id, business_id, product_id, quantity_delta, reason_code, created_at, user_id, sync_status) VALUES ('sadj1', 'b1', 'p1', -100, 'sale', 1700000000, 's1', 'synced');
PRAGMA user_version = 18;
