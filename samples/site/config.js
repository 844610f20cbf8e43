var g_sku = {"red":{"pic":"{{ORIGIN}}/img/sku_red.jpg"},"blue":{"pic":"{{ORIGIN}}/img/sku_blue.jpg"}};
